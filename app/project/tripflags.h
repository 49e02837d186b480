#pragma once

// The trip flags a breaker project and the demo data file keep under "Ausloesung", in a record of
// the live values and in each diagnosis record: one element per flag with the flag in "Wert".
// The writer and both readers spell them through this table.

#include "interfaces/breakersetting.h"

#include <QString>

// The flags in the order the writer puts them.
enum class TripFlag { Ii, Isd, Ir, Idn, I2T, Com, Temp, Mot };

// The flag's element: the trips of the protection functions are named as their current setting.
inline QString tripFlagName(TripFlag flag)
{
    switch (flag) {
    case TripFlag::Ii: return settingName(Setting::Ii);
    case TripFlag::Isd: return settingName(Setting::Isd);
    case TripFlag::Ir: return settingName(Setting::Ir);
    case TripFlag::Idn: return settingName(Setting::Idn);
    case TripFlag::I2T: return QStringLiteral("I2T");
    case TripFlag::Com: return QStringLiteral("Com");
    case TripFlag::Temp: return QStringLiteral("Temp");
    case TripFlag::Mot: return QStringLiteral("Mot");
    }
    return QString();
}

// The element that holds the flags.
inline QString tripFlagsElement()
{
    return QStringLiteral("Ausloesung");
}

// The path of the flag's value below a record's element.
inline QString tripFlagPath(TripFlag flag)
{
    return tripFlagsElement() + QLatin1Char('/') + tripFlagName(flag) + QStringLiteral("/@Wert");
}
