#pragma once

// The I2t switch as a three-state check box beside an I²t badge; read-only for a setting read
// from the breaker, editable for a setting of the Ixo device, where every change is reported.

#include "param_controls/controlparts.h"

#include <QCheckBox>


// A check box that the user toggles between cleared and checked; the grey state comes only from
// the program.
class I2tCheckBox : public QCheckBox {
public:
    explicit I2tCheckBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
};

class KyrI2tControl : public pelmora::FramedControl {
    Q_OBJECT
public:
    explicit KyrI2tControl(QWidget* parent = nullptr);

    // 0..2: read-only with that state; 10..12: editable with state iValue - 10; other values
    // change nothing.
    void Init_Param(qint16 iValue = 0);
    // 0..2: the state, in either mode; any other value: read-only and cleared.
    void Set_ParamValue(qint16 iValue);
    void Set_ToolTipText(const QString& strToolTipText);
    void Initialize_Tooltip(QWidget* mhWnd);

    // Observable state.
    qint16 value() const { return m_iValue; }
    bool isEditable() const { return m_bEditable; }
    QCheckBox* checkBox() const { return m_chkI2T; }
    QString toolTipText() const { return m_strToolTipText; }

signals:
    // The new state 0 cleared, 1 checked, 2 grey; only while editable.
    void OnParamChanged(qint16 iValue);

private:
    void showState(int state);
    void boxChanged(int state);

    pelmora::TwipsCanvas* m_frI2t = nullptr;
    I2tCheckBox* m_chkI2T = nullptr;
    qint16 m_iValue = 0;
    bool m_bEditable = false;
    QString m_strToolTipText;
};
