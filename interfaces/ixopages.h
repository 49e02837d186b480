#pragma once

// The routines of the main control's interface-device (Ixo) pages that the control's frame, its
// data-layer handlers and its public members call. The pages share the control's module state.

#include <QString>
#include <cstdint>

class IIxoPages {
public:
    virtual ~IIxoPages() = default;

    // Shows or hides the type labels of the Ixo pages; while shown they carry the long type text
    // of the chosen type, else "".
    virtual void Set_lblKyrTyp(bool bVisible) = 0;
    // Fills the display-language and bus-profile lists of the settings page.
    virtual void InitPageIxoGeneralParam() = 0;
    // Assembles the settings of all Ixo pages into the control's Ixo record, hands it to the data
    // layer as the record to download and marks a download as pending. False when the pages'
    // settings are refused (the user has been told why): nothing may then be downloaded.
    virtual bool PrepareDownload() = 0;
    // Refreshes of the control-functions and the type-selection page.
    virtual void UpdatePageMotorstarter() = 0;
    virtual void UpdatePageTypSelect() = 0;
    // Refills the type list; with bSelect also selects an entry.
    virtual void Fill_lstTypen(bool bSelect) = 0;
    // Applies a non-empty chosen type to the pages and the data layer.
    virtual void Set_NewKyrType() = 0;
    // Takes the type stored in the Ixo data layer's identification as the chosen type.
    virtual void Set_KyrType() = 0;
    // Writes the settings shown on the Ixo pages into the data layer's record, once Ixo data were
    // received or loaded.
    virtual void SaveAktIxoSettings() = 0;
    // Refills the motor-function and firmware-version lists.
    virtual void InitPageMotorstarter() = 0;
    // Refreshes all Ixo settings controls from the data layer's record; nothing outside Ixo mode,
    // without a bound Ixo data layer or while the control initialises.
    virtual void AnzeigeAktualisieren() = 0;
    // The setting byte of the control's Ixo record for descriptor row i (0 Ii, 1 Isd, 2 Idn,
    // 3 Ir, 4 Tsd, 5 Tvdn, 6 Tr); 0 for any other index.
    virtual uint8_t Get_IxoLsParam(int i) const = 0;
    // Writes that byte; nothing for another index.
    virtual void Set_IxoLsParam(int i, uint8_t value) = 0;
    // The one-shot checks after an upload (motor function for a type without one) and after a
    // download (firmware version bands).
    virtual void StartTimer1() = 0;
    virtual void StartTimer2() = 0;
    // Whether the earth-fault module box of the type-selection page is checked (the chosen
    // breaker has the earth-fault module).
    virtual bool MitIdnModul() const = 0;
    // Appends a text to the download monitor list; "" empties it.
    virtual void TextToMonitor(const QString& strText) = 0;
    // Reads the input and output texts the motor function does not fix from the data layer.
    virtual void Update_InputsOutputs() = 0;
};
