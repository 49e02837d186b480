#pragma once

// The seven protection settings of a breaker's trip unit, as one kind every component names them
// by. Their names are those of the device database, the project and Ixo files and the logs; every
// component spells them through settingName().

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

enum class Setting : int { Ir, Ii, Tr, Isd, Tsd, Idn, Tvdn };

constexpr int kSettingCount = 7;
constexpr std::array<Setting, kSettingCount> kAllSettings{Setting::Ir,  Setting::Ii,  Setting::Tr,  Setting::Isd,
                                                       Setting::Tsd, Setting::Idn, Setting::Tvdn};

// The settings in the order the project, demo data and Ixo files and the Ixo record keep them.
constexpr std::array<Setting, kSettingCount> kRecordSettingOrder{Setting::Ir, Setting::Ii,  Setting::Isd, Setting::Idn,
                                                                 Setting::Tr, Setting::Tsd, Setting::Tvdn};

constexpr int settingIndex(Setting s)
{
    return int(s);
}

// A current (a multiple of its reference In or Ir) rather than a time.
constexpr bool isCurrentSetting(Setting s)
{
    return s == Setting::Ir || s == Setting::Ii || s == Setting::Isd || s == Setting::Idn;
}

// A setting of the earth-fault module.
constexpr bool isEarthFaultSetting(Setting s)
{
    return s == Setting::Idn || s == Setting::Tvdn;
}

// The setting's name in the device database and the files.
inline QString settingName(Setting s)
{
    switch (s) {
    case Setting::Ir: return QStringLiteral("Ir");
    case Setting::Ii: return QStringLiteral("Ii");
    case Setting::Tr: return QStringLiteral("Tr");
    case Setting::Isd: return QStringLiteral("Isd");
    case Setting::Tsd: return QStringLiteral("Tsd");
    case Setting::Idn: return QStringLiteral("Idn");
    case Setting::Tvdn: return QStringLiteral("Tvdn");
    }
    return QString();
}

// The setting of that name; none for another name.
inline std::optional<Setting> settingNamed(QStringView name)
{
    for (Setting s : kAllSettings)
        if (settingName(s) == name)
            return s;
    return std::nullopt;
}
