/*
 * Defers the destruction of replaced clients: retire queues them and posts at most one queued
 * call, which swaps the list out so every queued client dies on the next loop turn.
 */
#include "crawl/retiredclients.h"

#include <QMetaObject>

RetiredClients::~RetiredClients() = default;

void RetiredClients::retire(std::unique_ptr<HttpClient> client)
{
    if (!client)
        return;
    m_clients.push_back(std::move(client));
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduled = false;
            std::vector<std::unique_ptr<HttpClient>> dying;
            dying.swap(m_clients);
        },
        Qt::QueuedConnection);
}
