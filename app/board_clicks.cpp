#include "app/board_clicks.h"

#include "app/game_window.h"

#include <QMouseEvent>

int boardColumnAt(const GameWindow &form, int x, int y)
{
    // Measured on the discs as they stand, so a scaled window maps alike.
    const QRect top = form.Disc(1, 1)->geometry();
    const QRect bottom = form.Disc(1, 8)->geometry();
    if (y < top.top() || y > bottom.bottom() || x < top.left() || x > form.Disc(8, 1)->geometry().right())
        return 0;
    for (int c = 1; c < 8; ++c) {
        const int middle = form.Disc(c, 1)->geometry().center().x();
        const int next = form.Disc(c + 1, 1)->geometry().center().x();
        if (x < (middle + next + 1) / 2)
            return c;
    }
    return 8;
}

namespace {

class BoardClicks : public QObject {
public:
    explicit BoardClicks(GameWindow &form) : QObject(&form), m_form(form) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        const auto *press = static_cast<QMouseEvent *>(event);
        auto *widget = static_cast<QWidget *>(watched);
        const QPoint at = widget == &m_form ? press->position().toPoint()
                                            : widget->mapTo(&m_form, press->position().toPoint());
        // A press that reaches the window from a control on it (the options
        // panel over the board) is that control's.
        if (widget == &m_form && m_form.childAt(at))
            return false;
        const int column = boardColumnAt(m_form, at.x(), at.y());
        if (column == 0)
            return false;
        TBitBtn *button = m_form.ColumnButton(column);
        if (!button->isVisibleTo(&m_form) || !button->isEnabled())
            return false;
        button->click(); // the button's own path: a drop, or an armed bomb fired
        return true;
    }

private:
    GameWindow &m_form;
};

} // namespace

void installBoardClicks(GameWindow &form)
{
    auto *clicks = new BoardClicks(form);
    form.installEventFilter(clicks);
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            form.Disc(c, r)->installEventFilter(clicks);
}
