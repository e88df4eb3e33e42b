#include "ProcessCore/Providers/DatabaseProvider.h"

namespace ruvo {

const std::vector<std::pair<std::string, std::string>>& DatabaseProvider::knownServers() {
    static const std::vector<std::pair<std::string, std::string>> table{
        {"postgres", "postgres"},
        {"postmaster", "postgres"},
        {"redis-server", "redis"},
        {"valkey-server", "valkey"},
        {"mysqld", "mysql"},
        {"mariadbd", "mariadb"},
        {"mongod", "mongodb"},
        {"memcached", "memcached"},
        {"nats-server", "nats"},
        {"meilisearch", "meilisearch"},
        {"typesense-server", "typesense"},
        {"minio", "minio"},
        {"clickhouse-server", "clickhouse"},
        {"etcd", "etcd"},
        {"influxd", "influxdb"},
        {"qdrant", "qdrant"},
    };
    return table;
}

std::optional<std::string> DatabaseProvider::knownServerName(std::string_view executableName) {
    for (const auto& [executable, display] : knownServers())
        if (executable == executableName) return display;
    return std::nullopt;
}

} // namespace ruvo
