// The messages of the database faults the user can act on.
#include "store/store_fault.h"

namespace kestrava {

std::string read_only_message(const std::string& file) {
  return "データベースが読み取り専用です: " + file +
         " に書き込めません。ファイルの属性と保存先のアクセス権を確認してください。";
}

std::string locked_message(const std::string& file) {
  return "データベースが他のプログラムにロックされています: " + file +
         " を使えませんでした。" + file + " を開いている他のプログラムを閉じてから、もう一度操作してください。";
}

StoreFault::StoreFault(Kind k, const std::string& file)
    : std::runtime_error(k == Kind::read_only ? read_only_message(file) : locked_message(file)), kind(k) {}

}  // namespace kestrava
