// A throwaway PostgreSQL cluster (tests/support/pg-cluster.sh) for the run of one test program, and
// fresh databases in it.
#pragma once

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace fktest {

class PostgresCluster {
public:
    // Starts the cluster; when PostgreSQL is not installed, `available()` is false and `reason()` says why.
    PostgresCluster() {
        char pattern[] = "/tmp/fk-pg-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        const std::string out = dir_ + ".port", err = dir_ + ".err";
        const std::string command = "'" + Script() + "' start '" + dir_ + "' > '" + out + "' 2> '" + err + "'";
        const int status = std::system(command.c_str());
        std::ifstream portFile(out), errorFile(err);
        std::string errors((std::istreambuf_iterator<char>(errorFile)), std::istreambuf_iterator<char>());
        portFile >> port_;
        std::filesystem::remove(out);
        std::filesystem::remove(err);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
            reason_ = errors;
            std::filesystem::remove_all(dir_);
            dir_.clear();
            return;
        }
        if (status != 0 || port_ <= 0) throw std::runtime_error("cannot start PostgreSQL: " + errors);
    }
    ~PostgresCluster() {
        if (dir_.empty()) return;
        const std::string command = "'" + Script() + "' stop '" + dir_ + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot stop PostgreSQL in %s\n", dir_.c_str());
    }
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // Stops the server at once (as a crash would) and starts it again on the same port.
    void Restart() {
        const std::string command = "'" + Script() + "' restart '" + dir_ + "'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot restart PostgreSQL");
    }

    bool available() const { return !dir_.empty(); }
    const std::string& reason() const { return reason_; }
    int port() const { return port_; }

    std::string Address(const std::string& database) const {
        return "postgresql://fk@127.0.0.1:" + std::to_string(port_) + "/" + database;
    }

    // A new empty database; its address.
    std::string CreateDatabase() {
        const std::string name = "players" + std::to_string(++databases_);
        PGconn* c = PQconnectdb(Address("postgres").c_str());
        if (PQstatus(c) != CONNECTION_OK) {
            const std::string message = PQerrorMessage(c);
            PQfinish(c);
            throw std::runtime_error("cannot reach PostgreSQL: " + message);
        }
        // The name is ours (letters and digits): nothing from outside goes into the statement.
        PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const std::string message = PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
        if (!ok) throw std::runtime_error("cannot create a database: " + message);
        return Address(name);
    }

private:
    static std::string Script() { return std::string(FK_TEST_SUPPORT_DIR) + "/pg-cluster.sh"; }

    std::string dir_;
    std::string reason_;
    int port_ = 0;
    int databases_ = 0;
};

}  // namespace fktest
