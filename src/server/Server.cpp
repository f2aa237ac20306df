#include "server/Server.h"

#include "messages/Report.h"
#include "messages/Task.h"
#include "server/ChannelFrame.h"
#include "server/Core.h"
#include "server/TaskFactory.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

namespace {
// Reading the socket in pieces keeps the buffer near its bound even when a
// client floods it.
constexpr qint64 ReadChunkSize = 64 * 1024;
} // namespace

Server::Server(QObject* parent, CanBusDeviceFactory canBusDeviceFactory, quint16 port)
    : QObject(parent)
    , m_tcpServer(new QTcpServer(this))
    , m_canBusDeviceFactory(std::move(canBusDeviceFactory))
{
    m_tcpServer->setMaxPendingConnections(2);
    connect(m_tcpServer, &QTcpServer::newConnection, this, &Server::on_newConnection);
    m_tcpServer->listen(QHostAddress::Any, port);
}

quint16 Server::serverPort() const
{
    return m_tcpServer->serverPort();
}

void Server::on_newConnection()
{
    // The newest client wins: the old socket is dropped before the new one is taken.
    closeConnection();
    QTcpSocket* socket = m_tcpServer->nextPendingConnection();
    if (socket == nullptr)
        return;
    m_tcpSocket = socket;
    // Qt would otherwise take all the kernel holds on each read; the rest
    // waits there, under TCP flow control, until the buffer is worked off.
    m_tcpSocket->setReadBufferSize(ReadChunkSize);
    // Created with the first client and reused afterwards, so s_report is connected only once and
    // each report is written once. It must exist before readyRead is connected, because
    // handleFrame() uses m_core without a test.
    if (m_core == nullptr) {
        m_core = new Core(this, m_canBusDeviceFactory);
        connect(m_core, &Core::s_report, this, &Server::on_report);
    }
    connect(m_tcpSocket, &QIODevice::readyRead, this, &Server::on_readyRead);
    connect(m_tcpSocket, &QAbstractSocket::errorOccurred, this, &Server::on_error);
}

void Server::closeConnection()
{
    // Complete frames were handled as they arrived; what is left is an
    // unfinished frame that no client can complete now. Kept, it would spoil
    // the next client's first frame, or, holding a whole payload and digest,
    // run a task for a client that is gone.
    m_buffer.clear();
    if (m_tcpSocket == nullptr)
        return;
    QTcpSocket* socket = m_tcpSocket;
    m_tcpSocket = nullptr;
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->disconnectFromHost();
    socket->deleteLater();
}

void Server::on_error(QAbstractSocket::SocketError socketError)
{
    Q_UNUSED(socketError)
    closeConnection();
}

void Server::on_readyRead()
{
    while (m_tcpSocket != nullptr && m_tcpSocket->bytesAvailable() > 0) {
        m_buffer.append(m_tcpSocket->read(ReadChunkSize));
        QByteArray frame;
        // One chunk may hold several frames or only part of one; an incomplete rest waits in
        // m_buffer for the next read.
        while (m_buffer.takeFrame(&frame))
            handleFrame(frame);
        const int sizeBefore = m_buffer.size();
        const int dropped = m_buffer.dropStaleBytes();
        if (dropped > 0)
            qWarning().noquote() << QStringLiteral("Server::on_readyRead, m_buffer.size() == %1, m_buffer.size() > %2")
                                        .arg(sizeBefore)
                                        .arg(ChannelBuffer::MaxSize);
    }
}

void Server::handleFrame(const QByteArray& frame)
{
    QByteArray payload;
    // A frame with a wrong digest is logged and skipped without an answer; the connection stays
    // open.
    if (!ChannelFrame::readPayload(frame, &payload)) {
        qWarning().noquote() << QStringLiteral(
            "Server::on_readyRead, hash != QCryptographicHash::hash(payload, QCryptographicHash::Sha256)");
        return;
    }
    quint8 taskCode = 0;
    QByteArray body;
    ChannelFrame::readTask(payload, &taskCode, &body);
    std::unique_ptr<Task> task = TaskFactory::createTask(taskCode);
    if (!task) {
        qWarning().noquote() << QStringLiteral("Server::on_readyRead, taskCode == %1").arg(taskCode);
        return;
    }
    task->fromByteArray(body);
    // The core only borrows the task, which is destroyed when this function returns.
    m_core->performTask(task.get());
}

void Server::on_report(const Report* report)
{
    if (report == nullptr)
        qBadAlloc();
    if (m_tcpSocket == nullptr)
        return;
    m_tcpSocket->write(ChannelFrame::encode(report->code(), report->toByteArray()));
}
