#pragma once

// The control's Ixo record, held once: the record a download is assembled in, as an upload, an
// opened project or the pages gave it, with the breaker settings the Ixo device keeps for the
// breaker beside it (seven positions and the I2t switch of ParamByte); beside it the breaker type
// chosen for the device and that type's rules over the settings: which position the pages show,
// the trip curve draws and a download sends for each setting (ruledPosition). It announces what
// changed.
//
// An upload, a read-back and an opened project come in whole (setRecord); the Ixo page of breaker
// parameters shows the ruled positions and follows changed(), and its sliders write what the user
// moves; the trip-curve page draws the ruled positions; the record coordinator assembles the
// download from the record (and so the project file and the printed page, which take the prepared
// download). The type selection sets the chosen type; every page that needs it reads it here. The
// control owns one for its Ixo data layer.

#include "interfaces/ixorecords.h"
#include "main_control/paramtypes.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

class IDeviceLookup;
class IIxoDataLayer;

// The breaker type chosen for the Ixo device, as one value: whether a type is chosen, its
// position in the type list, its device-database name ("unknown" while none is chosen), and
// whether the chosen breaker carries the earth-fault module (the type selection's module box).
struct IxoTypeChoice {
    bool selected = false;
    int16_t listIndex = 0;
    QString name;
    bool earthFaultModule = false;
    bool operator==(const IxoTypeChoice&) const = default;
};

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

    // --- The chosen breaker type ---
    const IxoTypeChoice& type() const { return m_type; }
    // Takes `t` as the chosen type; announces typeChanged when it differs.
    void setType(const IxoTypeChoice& t);

    // --- Their rules ---
    // The position that marks the setting of setting row `row` as not defined: 15 for Ir, 9 for
    // the others.
    static int notDefined(ParamRow row) { return row == ParamRow::I2t ? 9 : ixoNotDefined(settingOfRow(row)); }
    // The position of setting `s` that the pages show, the trip curve draws and a download sends,
    // by the chosen type's rules in `db` for the record's firmware version. With a chosen type: a
    // setting the type lacks is not defined, Idn and Tvdn are 9 without the earth-fault module, a
    // setting the type fixes stands at its fixed position ("fix", or a position at the slider's
    // top, is not defined), and from firmware 1.2 on a position beyond the type's maximum is that
    // maximum (not defined stays; a setting without a maximum keeps its position; a maximum that
    // is no number is an error). Without a type there is no list to rule by. Last, a position
    // beyond the "not defined" marker is not defined (the slider shows no higher one).
    uint8_t ruledPosition(IDeviceLookup& db, Setting s) const;
    uint8_t ruledPosition(IDeviceLookup& db, ParamRow row) const
    {
        return row == ParamRow::I2t ? 0 : ruledPosition(db, settingOfRow(row));
    }
    // Writes the seven ruled positions into `into`; its other fields stay.
    void putRuledSettings(IDeviceLookup& db, Ixo_ParameterType& into) const;
    // The record's ruled Ir as a factor of In, from type `type`'s Ir list in `db`: none where that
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
    // The chosen type changed.
    void typeChanged(const IxoTypeChoice& type);

private:
    Ixo_ParameterType m_record;
    IxoTypeChoice m_type;
};
