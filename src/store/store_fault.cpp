// The messages of the database faults the user can act on.
#include "store/store_fault.h"

#include <utility>

namespace kestrava {

std::string read_only_message(const std::string& file) {
  return "データベースが読み取り専用です: " + file +
         " に書き込めません。ファイルの属性と保存先のアクセス権を確認してください。";
}

std::string locked_message(const std::string& file) {
  return "データベースが他のプログラムにロックされています: " + file +
         " を使えませんでした。" + file + " を開いている他のプログラムを閉じてから、もう一度操作してください。";
}

std::string full_message(const std::string& file) {
  return "ディスクの空き容量が足りません: " + file +
         " に書き込めませんでした。保存先のディスクに空きを作ってから、もう一度操作してください。";
}

std::string corrupt_message(const std::string& file, const std::string& detail) {
  return "データベースが壊れています: " + file + " を正しく読めません (" + detail +
         ")。変更は保存されません。プログラムを終了し、バックアップと置き換えてください。";
}

namespace {

std::string message_of(StoreFault::Kind kind, const std::string& file, const std::string& detail) {
  switch (kind) {
    case StoreFault::Kind::read_only: return read_only_message(file);
    case StoreFault::Kind::locked: return locked_message(file);
    case StoreFault::Kind::full: return full_message(file);
    case StoreFault::Kind::corrupt: return corrupt_message(file, detail);
  }
  return detail;
}

}  // namespace

StoreFault::StoreFault(Kind k, const std::string& file, std::string d)
    : std::runtime_error(message_of(k, file, d)), kind(k), detail(std::move(d)) {}

StoreFault::StoreFault(Told, Kind k, const std::string& message) : std::runtime_error(message), kind(k) {}

StoreFault StoreFault::told(Kind kind, const std::string& message) { return StoreFault(Told{}, kind, message); }

}  // namespace kestrava
