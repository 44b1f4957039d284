// The server tests against PostgreSQL: one throwaway cluster for the whole program, a database per
// data folder (a fresh one for every new folder) and per store test. Exits 77 (skipped) when PostgreSQL is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "PostgresCluster.h"
#include "ServerTestSupport.h"

fktest::PostgresCluster* gCluster = nullptr;

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<fktest::PostgresCluster> cluster;
    try {
        cluster = std::make_unique<fktest::PostgresCluster>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (!cluster->available()) {
        std::fprintf(stderr, "skipped: %s\n", cluster->reason().c_str());
        return 77;
    }
    gCluster = cluster.get();
    std::map<std::filesystem::path, std::string> databases;
    TestDatabaseSource() = [&databases](const std::filesystem::path& dataDir) {
        auto it = databases.find(dataDir);
        if (it == databases.end()) it = databases.emplace(dataDir, gCluster->CreateDatabase()).first;
        return it->second;
    };
    const int result = RUN_ALL_TESTS();
    TestDatabaseSource() = nullptr;
    gCluster = nullptr;
    return result;
}
