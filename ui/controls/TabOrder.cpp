#include "ui/controls/TabOrder.h"

#include <QWidget>
#include <algorithm>
#include <utility>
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
    // Rows first, then left to right in each: a row starts at the first top
    // more than the slack below the row's first top, so the order is a true
    // ordering (comparing tops pairwise within the slack is not transitive).
    std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.at.y() < b.at.y(); });
    std::vector<std::pair<int, Stop>> rows;
    int row = -1;
    int rowTop = 0;
    for (const Stop& s : stops) {
        if (row < 0 || s.at.y() - rowTop > kRowSlack) {
            ++row;
            rowTop = s.at.y();
        }
        rows.push_back({row, s});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.at.x() < b.second.at.x();
    });
    for (std::size_t i = 0; i < rows.size(); ++i)
        stops[i] = rows[i].second;
    for (std::size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1].widget, stops[i].widget);
}

} // namespace ulv
