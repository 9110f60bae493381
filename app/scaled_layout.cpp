#include "app/scaled_layout.h"

#include "app/caption_room.h"

#include "app/shape.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QEvent>
#include <QGroupBox>
#include <QFrame>
#include <QAbstractScrollArea>
#include <QChildEvent>
#include <algorithm>
#include <cmath>

namespace {

// A control of the layout, as opposed to the inner parts of a Qt widget
// (an edit's viewport, a text box's scroll bars), which their widget lays out.
bool isControl(const QWidget *w)
{
    const QString name = w->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && !w->isWindow();
}

// Controls whose own children are controls too: the groups and panels.
bool holdsControls(const QWidget *w)
{
    return qobject_cast<const QGroupBox *>(w)
           || (qobject_cast<const QFrame *>(w) && !qobject_cast<const QAbstractScrollArea *>(w));
}

// Fonts come in whole pixels, so a caption's text does not shrink in step
// with its control: let it keep the width its text needs, within the room
// up to the next control on its row and the inside of its parent's frame.
void keepCaptionsWhole(QWidget *parent)
{
    for (QWidget *w : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!qobject_cast<QLabel *>(w) && !qobject_cast<QCheckBox *>(w))
            continue;
        const int wanted = w->sizeHint().width();
        if (wanted <= w->width())
            continue;
        const int room = captionRoom(w);
        if (qMin(wanted, room) > w->width())
            w->resize(qMin(wanted, room), w->height());
    }
}

} // namespace

ScaledLayout::ScaledLayout(QWidget *window) : QObject(window), m_window(window)
{
    m_windowFont = window->font();
    recordChildren(window, true);
    QRect extent(QPoint(0, 0), window->size());
    for (const Control &c : m_controls)
        if (c.onWindow)
            extent = extent.united(c.geometry);
    m_baseSize = QSize(extent.right() + 1, extent.bottom() + 1);
    window->installEventFilter(this);
}

bool ScaledLayout::known(const QWidget *w) const
{
    return std::any_of(m_controls.begin(), m_controls.end(), [w](const Control &c) { return c.widget == w; });
}

void ScaledLayout::recordChildren(QWidget *parent, bool onWindow)
{
    for (QWidget *w : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!isControl(w))
            continue;
        if (!known(w)) {
            // A control added later is placed at its table geometry too.
            Control c{w, w->geometry(), onWindow, w->testAttribute(Qt::WA_SetFont), w->font(), QSize()};
            if (auto *button = qobject_cast<QAbstractButton *>(w); button && !button->icon().isNull())
                c.iconSize = button->iconSize();
            m_controls.push_back(c);
        }
        if (holdsControls(w))
            recordChildren(w, false);
    }
}

QFont ScaledLayout::scaledFont(const QFont &font, double factor)
{
    QFont result = font;
    if (font.pixelSize() > 0)
        result.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * factor))));
    else if (font.pointSizeF() > 0)
        result.setPointSizeF(font.pointSizeF() * factor);
    if (font.letterSpacingType() == QFont::AbsoluteSpacing && font.letterSpacing() != 0)
        result.setLetterSpacing(QFont::AbsoluteSpacing, font.letterSpacing() * factor);
    return result;
}

// Edges are rounded, not sizes, so controls that meet at a factor of 1 still
// meet, and one inside another stays inside.
QRect ScaledLayout::scaled(const QRect &r, bool onWindow) const
{
    const auto at = [this](int v) { return int(std::lround(v * m_scale)); };
    const QPoint origin = onWindow ? m_offset : QPoint();
    const int left = at(r.left()), top = at(r.top());
    const int right = at(r.left() + r.width()), bottom = at(r.top() + r.height());
    return QRect(origin.x() + left, origin.y() + top, std::max(right - left, r.width() > 0 ? 1 : 0),
                 std::max(bottom - top, r.height() > 0 ? 1 : 0));
}

void ScaledLayout::apply()
{
    recordChildren(m_window, true); // controls added since the last time
    const QSize size = m_window->size();
    const double factor = std::min(double(size.width()) / m_baseSize.width(),
                                   double(size.height()) / m_baseSize.height());
    if (factor <= 0)
        return;
    const bool fontsChange = factor != m_scale;
    m_scale = factor;
    // Centred: a maximised window keeps the board in the middle of the
    // screen, with the spare blue shared out on both sides.
    m_offset = QPoint(int(std::lround((size.width() - m_baseSize.width() * factor) / 2)),
                      int(std::lround((size.height() - m_baseSize.height() * factor) / 2)));

    if (fontsChange)
        m_window->setFont(scaledFont(m_windowFont, factor));
    for (const Control &c : m_controls) {
        if (!c.widget)
            continue;
        if (fontsChange && c.ownFont)
            c.widget->setFont(scaledFont(c.font, factor));
        if (fontsChange && !c.iconSize.isEmpty())
            static_cast<QAbstractButton *>(c.widget.data())
                ->setIconSize(QSize(int(std::lround(c.iconSize.width() * factor)),
                                    int(std::lround(c.iconSize.height() * factor))));
        c.widget->setGeometry(scaled(c.geometry, c.onWindow));
    }
    keepCaptionsWhole(m_window);
    for (const Control &c : m_controls)
        if (c.widget && holdsControls(c.widget))
            keepCaptionsWhole(c.widget);
}

bool ScaledLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        apply();
    // A control added to the window after the start takes the current factor
    // before it is first shown.
    if (watched == m_window && event->type() == QEvent::ChildPolished) {
        auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child());
        if (child && isControl(child) && !known(child) && (m_scale != 1.0 || !m_offset.isNull()))
            apply();
    }
    return QObject::eventFilter(watched, event);
}
