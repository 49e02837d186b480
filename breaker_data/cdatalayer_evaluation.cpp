// The evaluation of the stored receive blocks into the breaker records: mode and page of the
// trip unit, identification, reported settings, serial number and firmware, then the live data
// (data mode) or two diagnosis records of the reported page (diagnosis mode).

#include "breaker_data/cdatalayer.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

namespace {

QString hexUpper(int value)
{
    return QString::number(value, 16).toUpper();
}

int32_t unsigned16(uint8_t low, uint8_t high)
{
    return static_cast<int32_t>(high) * 256 + low;
}

int32_t signed16(uint8_t low, uint8_t high)
{
    return static_cast<int16_t>(static_cast<uint16_t>(high << 8 | low));
}

int16_t signed8(uint8_t b)
{
    return static_cast<int8_t>(b);
}

// "YYYY-MM-DD" from the year byte (years since 2000), or "0000-00-00" when month and day are 0.
QString dateText(uint8_t year, uint8_t month, uint8_t day)
{
    if (month == 0 && day == 0)
        return QStringLiteral("0000-00-00");
    return QStringLiteral("%1-%2-%3")
        .arg(2000 + year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

// "H:MM:SS", the hour without a leading zero.
QString timeText(uint8_t hour, uint8_t minute, uint8_t second)
{
    return QStringLiteral("%1:%2:%3")
        .arg(hour)
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(second, 2, 10, QLatin1Char('0'));
}

} // namespace

bool CDataLayer::WerteUebernehmen()
{
    if (m_DemoMode)
        return DemoWerteUebernehmen();

    bool result = false;
    guarded("WerteUebernehmen", [&] {
        const ReceiveMatrix& rx = m_Empfangsdaten;
        const BlockFlags& arrived = m_bBlock_Changed;

        // Mode and page the trip unit reports.
        if (arrived[13]) {
            const uint8_t b = rx[13][4];
            m_reportedMode = (b & 0x10) ? Diagnosemode : Datamode;
            m_reportedPage = static_cast<int16_t>((b & 0xE0) / 32);
            debug(m_reportedMode == Datamode ? QStringLiteral("Datamode ist gesetzt")
                                             : QStringLiteral("Diagnosemode ist gesetzt"));
        }

        // Identification, once both identification blocks are present.
        if ((arrived[14] || arrived[15]) && rx[14][0] != 0 && rx[15][0] != 0) {
            int32_t variant = 0;
            if (m_reportedMode == Datamode && arrived[2])
                variant = unsigned16(rx[2][1], rx[2][2]);
            if (!ErmittleVariante(rx[14][4], rx[15][1], rx[15][3], variant))
                return;
        }

        // Reported settings.
        if (arrived[12]) {
            m_AktParam.Ir = rx[12][1];
            m_AktParam.Ii = rx[12][2];
            m_AktParam.Tr = rx[12][3];
            m_AktParam.Isd = rx[12][4];
        }
        if (arrived[13]) {
            m_AktParam.Tsd = rx[13][1];
            m_AktParam.Idn = rx[13][2];
            m_AktParam.Tvdn = rx[13][3];
            m_AktParam.ParamByte = rx[13][4] & 3;
        }
        SetParamVals(m_AktParam, m_AktParamVal);

        // Serial number, echoed in send page 7.
        if (arrived[14]) {
            for (int b = 1; b <= 3; ++b)
                m_Sendedaten[7][b] = rx[14][b];
            m_DeviceData.Seriennummer = (static_cast<int32_t>(rx[14][1]) * 256 + rx[14][2]) * 256 + rx[14][3];
        }

        // Firmware of the trip unit and of its module.
        if (arrived[15]) {
            m_DeviceData.VersionLS_SW = FWByteToString(rx[15][2]);
            m_DeviceData.VersionModul_HW = QString::number(rx[15][3] & 15);
            m_DeviceData.ModulTyp = QString::number((rx[15][3] & 0xF0) / 16);
            m_DeviceData.VersionModul_SW = FWByteToString(rx[15][4]);
            m_bFirmwareOk = ValidVersion(rx[15][2]);
            if (!m_bFirmwareOk) {
                m_AktDaten.DatenVorhanden = false;
                return;
            }
        }

        // Bring the trip unit to the requested mode, then to the requested page.
        if (m_reportedMode != m_requestedMode) {
            if (m_requestedMode == Datamode) {
                m_link->SendeKommando(CmdLeaveDiagnosis);
                debug(QStringLiteral("SendeKommando &H2A (Diagnose verlassen)"));
            } else {
                m_link->SendeKommando(CmdStartDiagnosis);
                debug(QStringLiteral("SendeKommando &H28 (Diagnose starten)"));
            }
            return;
        }
        if (m_reportedPage != m_requestedPage) {
            m_reportedPage = m_requestedPage;
            m_link->SendeKommando(mPageCommand);
            debug(QStringLiteral("SendeKommando mPageCommand=&H") + hexUpper(mPageCommand));
            return;
        }

        if (m_reportedMode == Datamode) {
            LS_DataType& d = m_AktDaten;
            if (arrived[0]) {
                d.IEff1 = unsigned16(rx[0][1], rx[0][2]);
                d.IEff2 = unsigned16(rx[0][3], rx[0][4]);
            }
            if (arrived[1]) {
                d.IEff3 = unsigned16(rx[1][1], rx[1][2]);
                d.IEff4 = unsigned16(rx[1][3], rx[1][4]);
            }
            if (arrived[2])
                d.IdnEff = unsigned16(rx[2][3], rx[2][4]);
            if (arrived[3]) {
                d.HW.Ir = rx[3][1];
                d.HW.Ii = rx[3][2];
                d.HW.Tr = rx[3][3];
                d.HW.Isd = rx[3][4];
            }
            if (arrived[4]) {
                d.HW.Tsd = rx[4][1];
                d.HW.Idn = rx[4][2];
                d.HW.Tvdn = rx[4][3];
                d.HW.ParamByte = rx[4][4] & 3;
            }
            if (arrived[5]) {
                d.TherMem = signed16(rx[5][1], rx[5][2]);
                d.TempDev = signed8(rx[5][3]);
                d.Phi = signed8(rx[5][4]);
            }
            if (arrived[6]) {
                d.UEff12 = unsigned16(rx[6][1], rx[6][2]);
                d.UEff23 = unsigned16(rx[6][3], rx[6][4]);
            }
            if (arrived[7]) {
                d.UEff13 = unsigned16(rx[7][1], rx[7][2]);
                d.UEff1N = unsigned16(rx[7][3], rx[7][4]);
            }
            if (arrived[8]) {
                d.UEff2N = unsigned16(rx[8][1], rx[8][2]);
                d.UEff3N = unsigned16(rx[8][3], rx[8][4]);
            }
            if (arrived[9] || arrived[10]) {
                d.Datum = dateText(rx[9][1], rx[9][2], rx[9][3]);
                d.Uhrzeit = timeText(rx[9][4], rx[10][1], rx[10][2]);
                d.Status.TripStatus = rx[10][3];
                d.Status.AlarmStatus = rx[10][4];
            }
            if (arrived[11]) {
                for (int i = 2; i <= 5; ++i)
                    d.Status.StatusBytes[i] = rx[11][i - 1];
            }
            d.DatenVorhanden = true;
            CalcIMax();
            SetAktDatenVals();
            result = true;
            return;
        }

        // Diagnosis mode: records 2p and 2p + 1 of the reported page p, from blocks 0-4 and 5-9.
        const int first = 2 * m_reportedPage;
        if (first < 0 || first + 1 > 9)
            throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
        for (int k = 0; k < 2; ++k) {
            const int base = 5 * k;  // first block of the record
            LS_DiagType& e = m_Diagnose.Nr[first + k];
            if (arrived[base] || arrived[base + 1]) {
                e.Datum = dateText(rx[base][1], rx[base][2], rx[base][3]);
                e.Uhrzeit = timeText(rx[base][4], rx[base + 1][1], rx[base + 1][2]);
                e.Status.TripStatus = rx[base + 1][3];
                e.Status.AlarmStatus = rx[base + 1][4];
            }
            if (arrived[base + 2]) {
                for (int i = 2; i <= 5; ++i)
                    e.Status.StatusBytes[i] = rx[base + 2][i - 1];
            }
            if (arrived[base + 3]) {
                e.Params.Ir = rx[base + 3][1];
                e.Params.Ii = rx[base + 3][2];
                e.Params.Tr = rx[base + 3][3];
                e.Params.Isd = rx[base + 3][4];
            }
            if (arrived[base + 4]) {
                e.Params.Tsd = rx[base + 4][1];
                e.Params.Idn = rx[base + 4][2];
                e.Params.Tvdn = rx[base + 4][3];
                e.Params.ParamByte = rx[base + 4][4] & 3;
            }
            e.DatenVorhanden = rx[base][1] != 255;
            SetDiagnoseVals(static_cast<int16_t>(first + k));
        }
        if (arrived[10])
            m_Diagnose.Schaltspiele = rx[10][1];
        result = true;
    });
    return result;
}
