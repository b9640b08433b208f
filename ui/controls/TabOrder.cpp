#include "ui/controls/TabOrder.h"

#include <QWidget>
#include <algorithm>
#include <vector>

namespace ulv {

void OrderTabsByPosition(QWidget* window)
{
    // Tops this close together are one row (a label-high edit beside a taller button).
    constexpr int kRowSlack = 6;
    struct Stop {
        QWidget* widget;
        QPoint at;
    };
    std::vector<Stop> stops;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // What takes the focus is the stop (an editable combo's line edit);
        // where it stands is where its owner (the combo) stands.
        if (w->focusProxy() || !(w->focusPolicy() & Qt::TabFocus) || w->isWindow())
            continue;
        QWidget* owner = w;
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (p->focusProxy() == w)
                owner = p;
        stops.push_back({w, owner->mapTo(window, QPoint(0, 0))});
    }
    std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) {
        if (std::abs(a.at.y() - b.at.y()) > kRowSlack)
            return a.at.y() < b.at.y();
        return a.at.x() < b.at.x();
    });
    for (std::size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1].widget, stops[i].widget);
}

} // namespace ulv
