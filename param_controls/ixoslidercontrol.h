#pragma once

// The common body of the two Ixo setting sliders: a vertical slider over the setting indices with
// the value bar beside it, a scale, a symbol or index caption and the absolute value text.

#include "param_controls/controlparts.h"

#include <QMap>
#include <QRect>
#include <QString>
#include <QVector>

class QFrame;
class QLabel;

class IxoSliderControl : public pelmora::FramedControl {
    Q_OBJECT
public:
    // The bar's bottom edge and full height, in twips.
    static constexpr int kBarLeft = 405;
    static constexpr int kBarWidth = 60;
    static constexpr int kBarFullTop = 825;
    static constexpr int kBarFullHeight = 2120;
    static QColor barColour() { return QColor(0, 255, 0); }
    // The bar of a setting the breaker type fixes.
    static QColor fixedBarColour() { return QColor(128, 128, 128); }

    // A value label of the scale as designed: its text and its top in twips.
    struct ScaleLabel {
        QString text;
        int topTw;
    };

    void Set_ParamCaption(bool bShowIndex);
    void Set_Labels(const QString& strParam, const QString& strDepends);
    // Shows index iValue unless a fixed value is set; an index above the top one is clamped and
    // the caller's variable receives the clamped index.
    void Set_ParamValue(qint16& iValue);
    void Set_ParamValue(qint16&& iValue) { qint16 v = iValue; Set_ParamValue(v); }
    // -1 releases a fixed value; any other index disables the slider and shows that index.
    void Set_ParamFixValue(qint16& iValue);
    void Set_ParamFixValue(qint16&& iValue) { qint16 v = iValue; Set_ParamFixValue(v); }
    void Set_ParamAbsValue(const QString& strAbsValue);
    void Set_ScaleLabels(qint16 iIndex, const QString& strValue);
    void Set_ToolTipText(const QString& strToolTipText);
    void Set_SelectRange(bool bSelectRange);
    void Set_Range(qint16 iValue);
    void Initialize_Tooltip(QWidget* mhWnd);
    void GetSliderRange(qint16& iMin, qint16& iMax) const;

    // Observable state.
    QRect barRectTwips() const { return QRect(kBarLeft, m_barTop, kBarWidth, m_barHeight); }
    bool barHatched() const { return m_barHatched; }
    QColor barFillColour() const;
    bool isFixed() const { return m_bFixed; }
    bool showsIndex() const { return m_bShowIndex; }
    QString toolTipText() const { return m_strToolTipText; }
    pelmora::SelectionSlider* slider() const { return m_slider; }

signals:
    void OnParamChanged(qint16 SlideIndex);

protected:
    struct Caption {
        QFrame* typ = nullptr;
        QFrame* indFrame = nullptr;
        QLabel* param = nullptr;
        QLabel* paramIndex = nullptr;
        QLabel* slash = nullptr;
        QLabel* depends = nullptr;
        QLabel* dependsIndex = nullptr;
        QLabel* unit = nullptr;
        QLabel* indParam = nullptr;
        QLabel* indParamIndex = nullptr;
        QLabel* indText = nullptr;
    };
    // topIndex: the slider's Max ("n.def."); reportTopAs: the code the host gets for it.
    IxoSliderControl(QWidget* parent, int topIndex, int reportTopAs, const QVector<ScaleLabel>& scale);

    // Caption frames for parameter n; symbol letters and the reference or unit as designed.
    // unit empty: a reference quantity with slash; otherwise a unit label.
    void addCaption(int n, int indexLabelNumber, const QString& letter, const QString& sub,
                    const QString& depends, const QString& dependsSub, const QString& unit, bool arrayNames);
    Caption* current() { return m_captions.contains(m_iParam) ? &m_captions[m_iParam] : nullptr; }
    bool hasCaption(int n) const { return m_captions.contains(n); }
    void resetView();  // index view, "---", fixed state cleared

    qint16 m_iParam = 0;
    // Tool order of the caption frames in the tooltip set-up.
    bool m_indFrameFirst = false;

private:
    void showIndex(qint16& iValue);
    void updateBar();
    void sliderNotified(int position);
    static void layoutCaption(const Caption& c);

    int m_top;
    int m_reportTopAs;
    pelmora::SelectionSlider* m_slider = nullptr;
    QLabel* m_lblParamAbs = nullptr;
    pelmora::ScaleLabels m_scale;
    QMap<int, Caption> m_captions;
    int m_barShape = -1;
    int m_barTop = 2945;
    int m_barHeight = 0;
    bool m_barHatched = false;
    bool m_bShowIndex = true;
    bool m_bFixed = false;
    QString m_strToolTipText;
};
