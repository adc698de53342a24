/*
 * Hashes an upload into running digests, one for each whole answer, which storage compares to find
 * duplicate and repeated uploads. It also chooses the backend that a database name calls for.
 */
#include "server/storage.h"

#include "server/postgres_storage.h"
#include "server/sqlite_storage.h"

#include <array>
#include <openssl/evp.h>
#include <string_view>

namespace server {

std::vector<std::string> uploadDigests(const Upload& upload) {
  // ctx keeps the running hash, and each digest is finished on a copy of it. Later digests
  // therefore still cover the upload from its start.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> copy(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The tempval line is hashed first, so equal testdata under different tempvals gives different
  // digests.
  const std::string head = std::to_string(upload.tempval) + "\n";
  if (!ctx || !copy || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), head.data(), head.size()) != 1)
    throw StorageError("the upload's digest could not be computed");
  auto finish = [&] {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_MD_CTX_copy_ex(copy.get(), ctx.get()) != 1 ||
        EVP_DigestFinal_ex(copy.get(), digest.data(), &size) != 1)
      throw StorageError("the upload's digest could not be computed");
    return std::string(reinterpret_cast<const char*>(digest.data()), size);
  };
  std::vector<std::string> out;
  const std::string_view data = upload.testdata;
  std::size_t from = 0;
  int commas = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    // Each answer has five fields, so every fifth comma closes one. In "S1,2,3,4,5,P2,…" the fifth
    // comma ends the first answer.
    if (data[i] == ',' && ++commas % 5 == 0) {
      EVP_DigestUpdate(ctx.get(), data.data() + from, i + 1 - from);
      from = i + 1;
      out.push_back(finish());
    }
  }
  // Trailing text with no closing fifth comma gets a last digest, and so does empty testdata. The
  // list is therefore never empty.
  if (out.empty() || from != data.size()) {
    EVP_DigestUpdate(ctx.get(), data.data() + from, data.size() - from);
    out.push_back(finish());
  }
  return out;
}

bool isPostgresAddress(const std::string& db) {
  return db.starts_with("postgresql://") || db.starts_with("postgres://");
}

// Any name that is not a PostgreSQL address is opened as a SQLite file path.
std::unique_ptr<Storage> openStorage(const std::string& db, int connections) {
  if (isPostgresAddress(db))
    return std::make_unique<PostgresStorage>(db, connections);
  return std::make_unique<SqliteStorage>(db);
}

} // namespace server
