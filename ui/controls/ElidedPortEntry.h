#pragma once

#include <QLineEdit>
#include <QString>

class QFontMetrics;

namespace ulv {

// A port list entry ("Label (path)" or a bare path) fitted into `width`
// pixels: whole when it fits, else with the middle of its path elided, so the
// label, the start of the path and its end (the device's own name) stay; in a
// box too narrow for that, the label's end goes too.
QString ElidePortEntry(const QString& entry, const QFontMetrics& metrics, int width);

// The box of an editable port list: an entry too long for it shows with the
// middle of its path elided until the user starts working in the box (a key,
// a click); then, until the focus leaves, the whole text is shown and edited.
class ElidedPortLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ElidedPortLineEdit(QWidget* parent = nullptr);

    // What the box shows now.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRect TextRect() const;
    void StartEditing();

    bool m_editing = false;
};

} // namespace ulv
