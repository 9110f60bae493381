#pragma once
// A drawn-only figure (circle, ellipse, rectangle) whose brush colour the game
// reads back: full columns and drawn games are decided from disc colours.
#include "app/colors.h"

#include <QWidget>

class QPainter;
#include <functional>

class TShape : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Circle, Ellipse, Rectangle };
    enum class BrushStyle { Solid, BDiagonal };
    enum class PenStyle { Solid, Dash };

    explicit TShape(QWidget *parent, Kind kind = Kind::Rectangle);

    Kind kind() const { return m_kind; }
    TColor brushColor() const { return m_brushColor; }
    void setBrushColor(TColor color);
    BrushStyle brushStyle() const { return m_brushStyle; }
    void setBrushStyle(BrushStyle style);
    TColor penColor() const { return m_penColor; }
    void setPenColor(TColor color);
    PenStyle penStyle() const { return m_penStyle; }
    void setPenStyle(PenStyle style);

    // Where the figure is painted within the control: a circle takes the
    // middle square of its rectangle.
    QRect figureRect() const;

    // Raised on a press of any mouse button anywhere on the figure's rectangle.
    std::function<void()> onMouseDown;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void drawFigure(QPainter &painter) const;

    Kind m_kind;
    TColor m_brushColor = clWhite;
    BrushStyle m_brushStyle = BrushStyle::Solid;
    TColor m_penColor = clBlack;
    PenStyle m_penStyle = PenStyle::Solid;
};
