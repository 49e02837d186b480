#pragma once

// The pictures of the two title pages, drawn at run time: a moulded-case breaker with its trip unit,
// and the interface device on its rail. Both scale to the size asked for, and are drawn on each
// paint rather than kept as images.

#include <QSize>
#include <QWidget>

class QPainter;

namespace titlepictures {

void drawBreaker(QPainter& p, const QSize& size);
void drawIxo(QPainter& p, const QSize& size);

// A title page's picture, centred in the widget.
class Picture : public QWidget {
public:
    enum Kind { Breaker, Ixo };
    Picture(Kind kind, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
};

} // namespace titlepictures
