#include "app/frame/comports.h"

#include "platform/serialport.h"

qint32 SystemComPorts::GetNumberOfComPorts()
{
    // One look at the system's ports (it stores newly found ones); the names below only read.
    const QList<int> present = PortTable::instance().refresh();
    m_ports = present.mid(0, 32);
    m_next = 0;
    return static_cast<qint32>(present.size());
}

qint32 SystemComPorts::GetAvailableComPorts(qint32& portNumber, QString& portName)
{
    if (m_next >= m_ports.size())
        return 0;
    portNumber = m_ports[m_next++];
    portName = PortName(portNumber);
    return 1;
}

QString SystemComPorts::PortName(qint32 portNumber)
{
    const QString device = PortTable::instance().path(portNumber);
    return device.isEmpty() ? QStringLiteral("COM%1").arg(portNumber)
                            : QStringLiteral("COM%1 (%2)").arg(portNumber).arg(device);
}
