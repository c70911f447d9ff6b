// RetiredClients: HTTP clients that have been replaced but may be the very client whose event is
// running right now (a completion that starts the next request on its own slot). They are kept
// until the event loop turns once more, and only then destroyed.
#pragma once

#include "crawl/httpclient.h"

#include <QObject>

#include <memory>
#include <vector>

class RetiredClients : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RetiredClients)
public:
    explicit RetiredClients(QObject* parent = nullptr)
        : QObject(parent)
    {}
    ~RetiredClients() override;

    // Takes the client and destroys it on the next turn of the event loop; null is ignored.
    void retire(std::unique_ptr<HttpClient> client);
    // Destroys every retired client now (the owner is going away).
    void clear() { m_clients.clear(); }

private:
    std::vector<std::unique_ptr<HttpClient>> m_clients;
    bool m_scheduled = false;
};
