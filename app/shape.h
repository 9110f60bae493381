#pragma once
// A drawn-only figure (circle, ellipse, rectangle) whose brush colour the game
// reads back: full columns and drawn games are decided from disc colours.
#include "app/colors.h"

#include <QWidget>
#include <functional>

class QPainter;

class ShapeWidget : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Circle, Ellipse, Rectangle };
    enum class BrushStyle { Solid, BDiagonal };
    enum class PenStyle { Solid, Dash };

    explicit ShapeWidget(QWidget *parent, Kind kind = Kind::Rectangle);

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

    // Marks on a disc, each a shape of its own so that none relies on colour:
    // a ring inside the edge for a disc of the winning line, a dot in the
    // middle for the opponent's last disc. A mark belongs to what the disc
    // shows, so a new brush colour takes both away.
    bool winMark() const { return m_winMark; }
    void setWinMark(bool on);
    bool lastMoveMark() const { return m_lastMoveMark; }
    void setLastMoveMark(bool on);
    // The high-contrast look tells the players' discs apart by a symbol as
    // well as by colour: a square on a black disc, a cross on a red one,
    // both clear of the middle (the dot) and of the edge (the ring).
    // The hint's mark: a dashed ring on the cell the hint points at.
    bool hintMark() const { return m_hintMark; }
    void setHintMark(bool on);
    bool playerSymbols() const { return m_playerSymbols; }
    void setPlayerSymbols(bool on);

    // Raised on a press of any mouse button anywhere on the figure's rectangle,
    // and on Space or Enter while the figure has the keyboard focus.
    std::function<void()> onMouseDown;

signals:
    // The colour or a mark changed: what the figure tells a reader changes with it.
    void lookChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void drawFigure(QPainter &painter) const;
    void drawMarks(QPainter &painter) const;
    void drawPlayerSymbol(QPainter &painter) const;
    void drawFocus(QPainter &painter) const;

    Kind m_kind;
    TColor m_brushColor = clWhite;
    BrushStyle m_brushStyle = BrushStyle::Solid;
    TColor m_penColor = clBlack;
    PenStyle m_penStyle = PenStyle::Solid;
    bool m_winMark = false;
    bool m_lastMoveMark = false;
    bool m_playerSymbols = false;
    bool m_hintMark = false;
};
