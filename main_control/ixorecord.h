#pragma once

// The control's Ixo record, held once: the record a download is assembled in, with the breaker
// settings the Ixo device keeps for the breaker beside it (seven positions and the I2t switch of
// ParamByte) and their rules: a position by descriptor row, the "not defined" position, whether
// the record's Ir is known and what a current setting is in amperes. It announces what changed.
//
// The Ixo page of breaker parameters shows and edits the settings (its sliders write them here),
// the trip-curve page draws them, the record coordinator assembles the download from the record
// (and so the project file and the printed page, which take the prepared download) and gives the
// data layer's defaults to it. The control owns one for its Ixo data layer.

#include "interfaces/ixorecords.h"
#include "main_control/paramtypes.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

class IDeviceLookup;
class IIxoDataLayer;

class IxoRecord : public QObject {
    Q_OBJECT
public:
    // What changed() names besides the settings (bits 1 << settingIndex): the I2t switch, and any
    // other field of the record.
    static constexpr unsigned kI2tChanged = 1u << kSettingCount;
    static constexpr unsigned kOtherChanged = 1u << (kSettingCount + 1);

    using QObject::QObject;

    const Ixo_ParameterType& record() const { return m_record; }
    // Takes `r` over whole; announces what differs.
    void setRecord(const Ixo_ParameterType& r);
    // The data layer's defaults (InitIxoParameter): the record's settings and ParamByte become 0.
    void init(IIxoDataLayer& layer);

    // --- The breaker settings ---
    // The position of setting `s`.
    uint8_t position(Setting s) const { return ixoSettingPosition(m_record, s); }
    // The setting byte of descriptor row `row`; 0 for I2t.
    uint8_t Get_IxoLsParam(ParamRow row) const;
    // Writes that byte; nothing for I2t.
    void Set_IxoLsParam(ParamRow row, uint8_t value);
    // The I2t switch: bit 0 of ParamByte. Setting it leaves the other bits as they are.
    bool i2t() const { return (m_record.ParamByte & 0x01) != 0; }
    void setI2t(bool on);
    // The seven positions and ParamByte to 0, the rest of the record as it is (the page of breaker
    // parameters at its start).
    void clearSettings();
    // Writes the breaker settings (the seven positions and ParamByte) into `into`; its other fields
    // stay.
    void putSettings(Ixo_ParameterType& into) const;

    // --- Their rules ---
    // The position that marks the setting of setting row `row` as not defined: 15 for Ir, 9 for
    // the others.
    static int notDefined(ParamRow row) { return row == ParamRow::I2t ? 9 : ixoNotDefined(settingOfRow(row)); }
    // The record's Ir as a factor of In, from type `type`'s Ir list in `db`: none where the record's
    // Ir is not known (a position past the list's 13, or one the list gives as "undef").
    std::optional<double> knownIr(IDeviceLookup& db, const QString& type) const;
    // A current setting, `multiple` of the reference `reference` names, for a breaker of rated
    // current `ratedCurrent`: its amperes (currentAmperes, with knownIr's Ir of type `type`) and its
    // text, the amperes with `unit` or else the multiple of its reference ("0.8 × Ir"). None for a
    // reference other than In and Ir: it gives no absolute value.
    struct Current {
        std::optional<double> amperes;
        QString text;
    };
    std::optional<Current> current(IDeviceLookup& db, const QString& type, double multiple, const QString& reference,
                                   double ratedCurrent, const QString& unit) const;

signals:
    // What changed, as bits: 1 << settingIndex(s) for a setting's position, kI2tChanged,
    // kOtherChanged. Only a change is announced.
    void changed(unsigned what);

private:
    Ixo_ParameterType m_record;
};
