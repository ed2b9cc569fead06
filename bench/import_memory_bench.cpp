// The memory of a large CSV import: makes an import file of a given size over a catalogue
// (every record's row again and again, with its tags and star edited each time), then runs
// the import handler on it in this process and prints what it kept afterwards.
//
//   import_memory_bench csv CATALOGUE.db OUT.csv MIB   an import file of at least MIB MiB
//   import_memory_bench run CATALOGUE.db FILE.csv RUNS WORKDIR
//       prints "upload_bytes=…", per run "reply=…" and "rss_after_kb=…" (resident once the
//       import has replied), and "baseline_kb=…" (resident with the upload read, before any run).
// The peak is taken from outside (/usr/bin/time -v), so that it counts the whole process.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_context.h"
#include "common/json.h"
#include "common/reply.h"
#include "exchange/csv.h"
#include "exchange/exchange_routes.h"
#include "store/database.h"
#include "store/unit_of_work.h"

namespace fs = std::filesystem;
using namespace kestrava;

namespace {

long resident_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

int make_csv(const std::string& catalogue, const std::string& out, long mib) {
  BenchContext bench(catalogue);
  std::vector<std::int64_t> ids;
  {
    UnitOfWork uow(bench.db);
    for (const Video& v : uow.all_videos()) ids.push_back(v.id());
  }
  const std::size_t target = static_cast<std::size_t>(mib) << 20;
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  std::string text = "\xEF\xBB\xBF";
  append_csv_row(text, {"ID", "Filename", "File Path", "Tags", "Star Count"});
  std::size_t written = 0;
  for (long pass = 0; written + text.size() < target; ++pass) {
    for (std::size_t i = 0; i < ids.size() && written + text.size() < target; ++i) {
      const std::string id = std::to_string(ids[i]);
      const std::string tags = "フォルダ/folder_" + std::to_string(ids[i] % 97) + ", 人物_" +
                               std::to_string((ids[i] + pass) % 13) + ", 編集 " + std::to_string(pass);
      append_csv_row(text, {id, "video_" + id + ".mp4", "C:\\Videos\\video_" + id + ".mp4", tags,
                            std::to_string((ids[i] + pass) % 6)});
      if (text.size() > (1u << 20)) {
        file << text;
        written += text.size();
        text.clear();
      }
    }
  }
  file << text;
  return 0;
}

int run(const std::string& catalogue, const std::string& csv, int runs, const fs::path& dir) {
  fs::create_directories(dir);
  fs::copy_file(catalogue, dir / "app.db", fs::copy_options::overwrite_existing);
  fs::current_path(dir);
  BenchContext bench("app.db");
  Upload upload{"import.csv", {}};
  {
    std::ifstream in(csv, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    upload.content = std::move(s).str();
  }
  std::cout << "upload_bytes=" << upload.content.size() << "\nbaseline_kb=" << resident_kb() << std::endl;
  for (int r = 0; r < runs; ++r) {
    Json reply = import_csv(bench.ctx, upload);
    std::cout << "reply=" << to_reply_json(reply) << "\nrss_after_kb=" << resident_kb() << std::endl;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "csv" && argc == 5) return make_csv(argv[2], argv[3], std::stol(argv[4]));
  if (mode == "run" && argc == 6) return run(fs::absolute(argv[2]), fs::absolute(argv[3]), std::stoi(argv[4]), fs::absolute(argv[5]));
  std::cerr << "usage: import_memory_bench csv CATALOGUE.db OUT.csv MIB | run CATALOGUE.db FILE.csv RUNS WORKDIR\n";
  return 2;
}
