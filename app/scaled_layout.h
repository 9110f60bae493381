#pragma once
// Scales the window's fixed layout with the window: every control keeps its
// place, size, font and icon in proportion to one factor, the smaller of the
// window's width and height against the layout's own extent, and the layout
// sits centred in the window. The build code places controls at their table
// geometry; this records that geometry once and works from it.
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

class ScaledLayout : public QObject {
    Q_OBJECT
public:
    // Records the window's controls as they are now, at a factor of 1.
    explicit ScaledLayout(QWidget *window);

    // The extent the factor is taken against: the window's size at the
    // start, widened to hold every control.
    QSize baseSize() const { return m_baseSize; }
    double scale() const { return m_scale; }
    // Where the layout's top-left corner sits in the window.
    QPoint offset() const { return m_offset; }

    // Lays the controls out for the window's current size.
    void apply();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Control {
        QPointer<QWidget> widget;
        QRect geometry; // at a factor of 1, within its parent
        bool onWindow;  // placed on the window itself, so it moves with the offset
        bool ownFont;
        QFont font;
        QSize iconSize; // empty: none of its own
    };
    void recordChildren(QWidget *parent, bool onWindow);
    bool known(const QWidget *w) const;
    QRect scaled(const QRect &r, bool onWindow) const;
    static QFont scaledFont(const QFont &font, double factor);

    QWidget *m_window;
    QSize m_baseSize;
    QFont m_windowFont;
    std::vector<Control> m_controls;
    double m_scale = 1.0;
    QPoint m_offset;
};
