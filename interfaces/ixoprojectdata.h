#pragma once

// What the Ixo project file writes and reads of the interface-device data layer: the record a
// download would send, the current device record, the comment and breaker records, the display
// language names and the input and output texts.

#include "interfaces/ixodatalayer.h"

#include <QString>
#include <cstdint>

class IIxoProjectData {
public:
    virtual ~IIxoProjectData() = default;

    // The record to be downloaded (as the pages last assembled it).
    virtual Ixo_ParameterType NewIxoParam() const = 0;
    // Replaces the current device record; no event.
    virtual void setAktIxoParam(const Ixo_ParameterType& v) = 0;
    virtual CommentTypeIxo Comments() const = 0;
    virtual void setComments(const CommentTypeIxo& v) = 0;
    virtual IxoDeviceDataType DeviceData() const = 0;
    virtual void setDeviceData(const IxoDeviceDataType& v) = 0;
    // Entry i (0 to 5) of the data layer's display-language names.
    virtual QString Sprache(int i) const = 0;
    // The texts of inputs and outputs 0 to 5; another index throws error 9.
    virtual QString IxoInputs(int i) const = 0;
    virtual void setIxoInputs(int i, const QString& text) = 0;
    virtual QString IxoOutputs(int i) const = 0;
    virtual void setIxoOutputs(int i, const QString& text) = 0;
    // Whether output i may carry a free output condition under motor function f.
    virtual bool IsAusgangsbedingungEnabled(int16_t f, int i) const = 0;
    // Announces loaded data (OnLoadData); its handlers have run on return.
    virtual void LoadData() = 0;
};
