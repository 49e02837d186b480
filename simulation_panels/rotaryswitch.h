#pragma once

// A rotary setting switch: a dial with one detent per setting index. It keeps the position it was
// given, also one outside its minimum and maximum (255 stands for an undefined setting in the
// breaker records); the dial then stands at the nearer end and is drawn hatched. The panel moves
// it through its buttons only; the user cannot turn it directly.

#include <QColor>
#include <QDial>

class RotarySwitch : public QDial {
    Q_OBJECT
public:
    RotarySwitch(int maximum, const QColor& face, const QColor& rim, QWidget* parent = nullptr);

    int position() const { return m_position; }
    void setPosition(int position);
    bool inRange() const { return m_position >= minimum() && m_position <= maximum(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_position = 0;
    QColor m_face;
    QColor m_rim;
};
