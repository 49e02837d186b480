#include "app/frame/comports.h"

#include "platform/serialport.h"

qint32 SystemComPorts::GetNumberOfComPorts()
{
    PortTable& table = PortTable::instance();
    m_ports = table.availablePorts(32);
    m_next = 0;
    return table.numberOfPorts();
}

qint32 SystemComPorts::GetAvailableComPorts(qint32& portNumber, QString& portName)
{
    if (m_next >= m_ports.size())
        return 0;
    portNumber = m_ports[m_next++];
    const QString device = PortTable::instance().path(portNumber);
    portName = device.isEmpty() ? QStringLiteral("COM%1").arg(portNumber)
                                : QStringLiteral("COM%1 (%2)").arg(portNumber).arg(device);
    return 1;
}
