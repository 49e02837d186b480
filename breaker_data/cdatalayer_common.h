#pragma once

// Small routines the data layer's source files share (not part of its interface).

#include "interfaces/devicelookup.h"
#include "platform/vb.h"

#include <QString>

namespace datalayer {

// A number in upper-case hex digits without leading zeros.
inline QString hexUpper(int value)
{
    return QString::number(value, 16).toUpper();
}

// The device database; none set is the language's "object variable not set".
inline IDeviceLookup& database(IDeviceLookup* info)
{
    if (!info)
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    return *info;
}

} // namespace datalayer
