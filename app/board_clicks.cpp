#include "app/board_clicks.h"

#include "app/game_window.h"

#include <QMouseEvent>

int boardColumnAt(const GameWindow &window, int x, int y)
{
    // Measured on the discs as they stand, so a scaled window maps alike.
    const QRect top = window.Disc(1, 1)->geometry();
    const QRect bottom = window.Disc(1, 8)->geometry();
    if (y < top.top() || y > bottom.bottom() || x < top.left() || x > window.Disc(8, 1)->geometry().right())
        return 0;
    for (int c = 1; c < 8; ++c) {
        const int middle = window.Disc(c, 1)->geometry().center().x();
        const int next = window.Disc(c + 1, 1)->geometry().center().x();
        if (x < (middle + next + 1) / 2)
            return c;
    }
    return 8;
}

namespace {

class BoardClicks : public QObject {
public:
    explicit BoardClicks(GameWindow &window) : QObject(&window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        const auto *press = static_cast<QMouseEvent *>(event);
        auto *widget = static_cast<QWidget *>(watched);
        const QPoint at = widget == &m_window ? press->position().toPoint()
                                            : widget->mapTo(&m_window, press->position().toPoint());
        // A press that reaches the window from a control on it (the options
        // panel over the board) is that control's.
        if (widget == &m_window && m_window.childAt(at))
            return false;
        const int column = boardColumnAt(m_window, at.x(), at.y());
        if (column == 0)
            return false;
        GlyphButton *button = m_window.ColumnButton(column);
        if (!button->isVisibleTo(&m_window) || !button->isEnabled())
            return false;
        button->click(); // the button's own path: a drop, or an armed bomb fired
        return true;
    }

private:
    GameWindow &m_window;
};

} // namespace

void installBoardClicks(GameWindow &window)
{
    auto *clicks = new BoardClicks(window);
    window.installEventFilter(clicks);
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            window.Disc(c, r)->installEventFilter(clicks);
}
