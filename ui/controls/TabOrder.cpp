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
        // A combo's line edit stands in for it; the combo itself is the stop.
        if (w->focusProxy() || !(w->focusPolicy() & Qt::TabFocus) || w->isWindow())
            continue;
        QWidget* owner = w;
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (p->focusProxy() == w)
                owner = p;
        if (std::any_of(stops.begin(), stops.end(), [owner](const Stop& s) { return s.widget == owner; }))
            continue;
        stops.push_back({owner, owner->mapTo(window, QPoint(0, 0))});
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
