#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>

class QTcpServer;
class QTcpSocket;
class QTimer;

// The identity block on port 22539: model name, two fixed values and the host
// name, sent to one client at a time every 500 ms so that a client can
// recognise the instrument.
class Info : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 Port = 22539;
    static constexpr int SendPeriod = 500;

    // Tests pass a port of their own (0: any free one); the program uses Port.
    Info(const QString& name, QObject* parent = nullptr, quint16 port = Port);

    quint16 serverPort() const;

    void on_newConnection();
    void on_timeout() const;

public slots:
    void on_error(QAbstractSocket::SocketError socketError);

private:
    QByteArray m_info;
    QTcpServer* m_tcpServer = nullptr;
    QTcpSocket* m_tcpSocket = nullptr;
    QTimer* m_timer = nullptr;
    quint16 m_port = Port;
};
