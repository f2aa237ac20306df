#pragma once

#include "server/CanBusDeviceFactory.h"
#include "server/ChannelBuffer.h"

#include <QAbstractSocket>
#include <QObject>

class Core;
class Report;
class QTcpServer;
class QTcpSocket;

// The task channel: one client at a time on port 19818; cuts the received
// bytes into frames, checks their digests, decodes the tasks for the task core
// and frames the reports it emits.
class Server : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 Port = 19818;

    // Tests listen on a port of their own (0: any free one) so that they can
    // run side by side; the program always uses Port.
    explicit Server(QObject* parent = nullptr,
                    CanBusDeviceFactory canBusDeviceFactory = CanBusDeviceFactories::createSocketCanDevice,
                    quint16 port = Port);

    quint16 serverPort() const;

    void on_newConnection();
    void closeConnection();
    void on_readyRead();
    void on_report(const Report* report);

public slots:
    void on_error(QAbstractSocket::SocketError socketError);

private:
    void handleFrame(const QByteArray& frame);

    Core* m_core = nullptr;
    QTcpServer* m_tcpServer = nullptr;
    QTcpSocket* m_tcpSocket = nullptr;
    ChannelBuffer m_buffer;
    CanBusDeviceFactory m_canBusDeviceFactory;
};
