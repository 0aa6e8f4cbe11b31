#pragma once

#include <QColor>
#include <QPainter>
#include <QSplitter>

/// A splitter whose handles are a flat bar of one colour. The handle paints itself: a style sheet
/// giving the handle its colour put a style-sheet style on every widget inside the splitter
/// (an editor, a builder, a palette), each with its rule caches, some megabytes for one window.
class TvlFlatSplitter : public QSplitter {
public:
    TvlFlatSplitter(Qt::Orientation Orientation, QColor Colour, QWidget* Parent)
        : QSplitter(Orientation, Parent), FColour(Colour)
    {
    }

protected:
    QSplitterHandle* createHandle() override { return new THandle(orientation(), this, FColour); }

private:
    class THandle : public QSplitterHandle {
    public:
        THandle(Qt::Orientation Orientation, QSplitter* Parent, QColor Colour)
            : QSplitterHandle(Orientation, Parent), FColour(Colour)
        {
        }

    protected:
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), FColour); }

    private:
        QColor FColour;
    };

    QColor FColour;
};
