// What the request running on a thread holds of the pool: its connection scope, which keeps
// one connection for all its statements, and its watch for an unreachable database.

#include "internal/db/postgres.h"

namespace korvel::db {

namespace {

thread_local UnavailableWatch* current_watch = nullptr;
thread_local ConnectionScope::Held* current_scope = nullptr;

}  // namespace

ConnectionScope::ConnectionScope() : outermost_(current_scope == nullptr) {
  if (outermost_) {
    held_ = std::make_unique<Held>();
    current_scope = held_.get();
  }
}

ConnectionScope::~ConnectionScope() {
  Release();
  if (outermost_) current_scope = nullptr;
}

void ConnectionScope::Release() {
  if (!held_ || held_->released) return;
  held_->released = true;
  if (held_->conn) {
    bool broken = held_->conn->broken;
    held_->db->Return(std::move(held_->conn), broken);
  }
}

void ConnectionScope::LendBackForSlowWork() {
  Held* held = current_scope;
  if (held == nullptr || held->released || held->in_transaction || !held->conn) return;
  bool broken = held->conn->broken;
  held->db->Return(std::move(held->conn), broken);
}

ConnectionScope::Held* ConnectionScope::Lender(const Database& db) {
  Held* held = current_scope;
  if (held == nullptr || held->released || held->in_transaction) return nullptr;
  if (held->db != nullptr && held->db != &db) return nullptr;  // holds another pool's
  return held;
}

UnavailableWatch::UnavailableWatch() : outer_(current_watch) { current_watch = this; }

UnavailableWatch::~UnavailableWatch() { current_watch = outer_; }

void UnavailableWatch::Note() {
  if (current_watch != nullptr) current_watch->seen_ = true;
}

}  // namespace korvel::db
