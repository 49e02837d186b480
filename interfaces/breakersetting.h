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

// What a current setting is a multiple of: the rated current In, or another setting (Ir).
struct SettingReference {
    std::optional<Setting> setting;  // none: In

    static SettingReference ratedCurrent() { return {}; }
    static SettingReference of(Setting s) { return {s}; }
    // The reference the device database names: "In" or a setting's name; none for another text.
    static std::optional<SettingReference> named(QStringView name);
    // Its name: "In" or the setting's name.
    QString name() const { return setting ? settingName(*setting) : QStringLiteral("In"); }
    bool operator==(const SettingReference&) const = default;
};

// The one rule for a current in amperes: `multiple` of In, or of In times the Ir factor `ir` for a
// current relative to Ir; none where that Ir is not known or the reference is another setting.
inline std::optional<double> currentAmperes(double multiple, const SettingReference& reference, double ratedCurrent,
                                            std::optional<double> ir)
{
    if (!reference.setting)
        return multiple * ratedCurrent;
    if (*reference.setting == Setting::Ir && ir)
        return multiple * (ratedCurrent * *ir);
    return std::nullopt;
}

// The setting of that name; none for another name.
inline std::optional<Setting> settingNamed(QStringView name)
{
    for (Setting s : kAllSettings)
        if (settingName(s) == name)
            return s;
    return std::nullopt;
}

inline std::optional<SettingReference> SettingReference::named(QStringView name)
{
    if (name == QLatin1String("In"))
        return ratedCurrent();
    if (const std::optional<Setting> s = settingNamed(name))
        return of(*s);
    return std::nullopt;
}
