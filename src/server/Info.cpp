/*
 * Sends a fixed identity block to one TCP client at a time. The block is serialised once in the
 * constructor; a connection closes the listener and starts the timer, whose ticks write the block.
 * A socket error, which Qt also raises when the peer closes, stops the timer and opens the
 * listener again.
 */
#include "server/Info.h"

#include "model/Customize.h"
#include "model/ServerSide.h"

#include <QDataStream>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

Info::Info(const QString& name, QObject* parent, quint16 port)
    : QObject(parent)
{
    {
        QDataStream stream(&m_info, QIODevice::WriteOnly);
        // Must come before the first write, since stream settings affect only what is written
        // after them.
        Customize::customizeDataStream(&stream);
        stream << name << qint16(7) << qint16(1) << QHostInfo::localHostName() << ServerSide::Info::Delimiter;
    }

    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::CoarseTimer);
    m_timer->setInterval(SendPeriod);
    connect(m_timer, &QTimer::timeout, this, &Info::on_timeout);

    m_tcpServer = new QTcpServer(this);
    m_tcpServer->setMaxPendingConnections(1);
    connect(m_tcpServer, &QTcpServer::newConnection, this, &Info::on_newConnection);
    m_tcpServer->listen(QHostAddress::Any, port);
    // Reopening after a client uses the same port, also when the system chose it.
    m_port = m_tcpServer->serverPort();
}

quint16 Info::serverPort() const
{
    return m_port;
}

void Info::on_newConnection()
{
    QTcpSocket* socket = m_tcpServer->nextPendingConnection();
    if (socket == nullptr)
        return;
    m_tcpSocket = socket;
    // Stops further clients from connecting; the accepted socket stays open.
    m_tcpServer->close();
    connect(m_tcpSocket, &QAbstractSocket::errorOccurred, this, &Info::on_error);
    // The first block leaves one full period after the connection, not at once.
    m_timer->start();
}

void Info::on_timeout() const
{
    if (m_tcpSocket != nullptr)
        m_tcpSocket->write(m_info);
}

void Info::on_error(QAbstractSocket::SocketError socketError)
{
    Q_UNUSED(socketError)
    m_timer->stop();
    if (m_tcpSocket != nullptr) {
        QTcpSocket* socket = m_tcpSocket;
        m_tcpSocket = nullptr;
        // Cut before closing, so that no later signal of this socket calls on_error() again.
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        socket->disconnectFromHost();
        socket->deleteLater();
    }
    m_tcpServer->listen(QHostAddress::Any, m_port);
}
