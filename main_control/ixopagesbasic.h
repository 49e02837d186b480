#pragma once

// The interface-device pages as the control's frame and handlers reach them: the setting bytes of
// the control's Ixo record, the type labels, the two one-shot checks and the download monitor
// lines here; the rest is the pages' own (IxoSettingsPage, IxoMotorPage, IxoTypeSelPage,
// IxoBreakerParamPage, IxoDownloadPage), made by the first routine here that reaches them.

#include "interfaces/ixopages.h"

#include <QStringList>
#include <QTimer>

class Marvent;

class IxoPagesBasic : public IIxoPages {
public:
    explicit IxoPagesBasic(Marvent& control);

    void Set_lblKyrTyp(bool bVisible) override;
    void InitPageIxoGeneralParam() override;
    bool PrepareDownload() override;
    void UpdatePageMotorstarter() override;
    void UpdatePageTypSelect() override;
    void Fill_lstTypen(bool bSelect) override;
    void Set_NewKyrType() override;
    void Set_KyrType() override;
    void SaveAktIxoSettings() override;
    void InitPageMotorstarter() override;
    void AnzeigeAktualisieren() override;
    uint8_t Get_IxoLsParam(int i) const override;
    void Set_IxoLsParam(int i, uint8_t value) override;
    void StartTimer1() override;
    void StartTimer2() override;
    bool MitIdnModul() const override;
    void setMitIdnModul(bool on);
    void TextToMonitor(const QString& strText) override;
    void Update_InputsOutputs() override;

    const QTimer& timer1() const { return m_timer1; }
    const QTimer& timer2() const { return m_timer2; }
    const QStringList& monitorLines() const { return m_monitor; }

private:
    // The control, with its interface-device pages made.
    Marvent& pages() const;
    // Traces the routine's name while the control's debug mode is on.
    void routine(const char* name);
    uint8_t* settingByte(int i) const;

    Marvent& m_control;
    QTimer m_timer1;
    QTimer m_timer2;
    QStringList m_monitor;
};
