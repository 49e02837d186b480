#pragma once

// The common body of the two Kyr setting indicators: a stepped bar with ticks and value labels,
// a symbol badge above it and the absolute value in a bordered box below it.

#include "param_controls/controlparts.h"

#include <QString>
#include <QVector>

class QLabel;

class KyrStepControl : public pelmora::FramedControl {
    Q_OBJECT
public:
    // Bar step and absolute value text (see the two controls for out-of-range and empty values).
    void Set_ParamValue(qint16 iValue, const QString& strAbsValue);
    void Set_ScaleLabels(qint16 iIndex, const QString& strValue);
    void Set_ToolTipText(const QString& strToolTipText);
    virtual void Set_Labels(const QString& strParam, const QString& strDepends) = 0;
    void Initialize_Tooltip(QWidget* mhWnd);
    // The index range of Set_ScaleLabels.
    void GetScaleRange(qint16& iMin, qint16& iMax) const;

    // Observable state.
    int barValue() const;
    pelmora::StepBar* bar() const { return m_pbParam; }
    QString valueText() const;
    QString toolTipText() const { return m_strToolTipText; }

protected:
    // steps: the bar's maximum; scaleTops: tops of the value labels 0, 1, ...
    KyrStepControl(QWidget* parent, int designWidthTw, int designHeightTw, int steps, const QVector<int>& scaleTops,
                   const char* valueLabelName, bool keepOnInvalid);
    // A grey symbol badge frame at the badge place.
    pelmora::TwipsCanvas* addBadgeFrame(const char* name);
    QLabel* addBadgeLabel(QWidget* badge, const QString& name, const QString& text, const QFont& font, int leftTw,
                          int topTw);
    // Widgets that carry the control's tooltip besides the frame, the bar and the value label.
    virtual QList<QWidget*> badgeTools() const = 0;
    void resetBar();

    pelmora::StepBar* m_pbParam = nullptr;
    QLabel* m_lblValue = nullptr;

private:
    pelmora::ScaleLabels m_scale;
    bool m_keepOnInvalid;
    QString m_strToolTipText;
};
