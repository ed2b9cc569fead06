// Times the CSV export and import handlers on a large catalogue, and writes what the floors
// of bench/exchange.sh need: the edited file the import reads and the same updates as SQL.
//
//   exchange_bench make OUT.db COUNT        a catalogue of COUNT records (when no other maker is built)
//   exchange_bench run CATALOGUE.db WORKDIR   prints "export_ms=…", "import_ms=…", "roundtrip_ms=…"
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "common/reply.h"
#include "exchange/csv.h"
#include "exchange/exchange_routes.h"
#include "bench_context.h"
#include "store/database.h"
#include "store/unit_of_work.h"

namespace fs = std::filesystem;
using namespace kestrava;

namespace {

constexpr int kRuns = 3;

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void write_text(const fs::path& p, const std::string& s) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << s;
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int make_catalogue(const std::string& out, long count) {
  fs::remove(out);
  BenchContext bench(out);
  UnitOfWork uow(bench.ctx.db);
  for (long i = 1; i <= count; ++i) {
    Video v = uow.add_video();
    const std::string name = "video_" + std::to_string(i) + ".mp4";
    v.set_filename(name);
    v.set_file_path("C:\\Videos\\folder_" + std::to_string(i % 97) + "\\" + name);
    v.set_tags("フォルダ/folder_" + std::to_string(i % 97) + ", 人物_" + std::to_string(i % 13) + ", tag " +
               std::to_string(i % 7));
    v.set_star_count(i % 6);
    if (i % 1000 == 0) uow.commit();
  }
  uow.commit();
  return 0;
}

// The import file with every record's tags and star changed, and the same changes as SQL.
void edited_copy(const std::string& exported, std::string& csv, std::string& sql) {
  CsvReader reader(std::string_view(exported).substr(3));
  std::vector<std::string> f;
  reader.next(f);
  csv = "\xEF\xBB\xBF";
  append_csv_row(csv, {"ID", "Filename", "File Path", "Tags", "Star Count"});
  sql = "BEGIN;\n";
  while (reader.next(f)) {
    const std::string tags = f[3] + ", 編集済み";
    const std::string star = std::to_string((std::stoll(f[4]) + 1) % 6);
    append_csv_row(csv, {f[0], f[1], f[2], tags, star});
    std::string quoted;
    for (char c : tags) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    sql += "UPDATE videos SET tags='" + quoted + "', star_count=" + star + " WHERE id=" + f[0] + ";\n";
  }
  sql += "COMMIT;\n";
}

double best_import(const fs::path& catalogue, const fs::path& dir, const std::string& bytes, Json& reply) {
  double best = 1e300;
  for (int r = 0; r < kRuns; ++r) {
    fs::copy_file(catalogue, dir / "app.db", fs::copy_options::overwrite_existing);
    BenchContext bench((dir / "app.db").string());
    const auto t0 = std::chrono::steady_clock::now();
    reply = import_csv(bench.ctx, Upload{"import.csv", bytes});
    best = std::min(best, ms_since(t0));
  }
  return best;
}

int run(const fs::path& catalogue, const fs::path& dir) {
  fs::create_directories(dir);
  fs::current_path(dir);  // the handlers work on ./app.db
  fs::copy_file(catalogue, "app.db", fs::copy_options::overwrite_existing);
  std::string exported;
  double export_ms = 1e300;
  {
    BenchContext bench("app.db");  // closed before the imports copy the catalogue over it
    for (int r = 0; r < kRuns; ++r) {
      const auto t0 = std::chrono::steady_clock::now();
      Reply reply = export_csv(bench.ctx);
      export_ms = std::min(export_ms, ms_since(t0));
      exported = std::move(std::get<BytesReply>(reply).body);
    }
  }
  write_text("export.csv", exported);

  std::string csv, sql;
  edited_copy(exported, csv, sql);
  write_text("import.csv", csv);
  write_text("updates.sql", sql);

  Json reply;
  const double import_ms = best_import(catalogue, ".", read_text("import.csv"), reply);
  const double roundtrip_ms = best_import(catalogue, ".", exported, reply);
  std::cout << "export_ms=" << export_ms << "\nimport_ms=" << import_ms << "\nroundtrip_ms=" << roundtrip_ms
            << "\nimport_reply=" << to_reply_json(reply) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 4) return make_catalogue(argv[2], std::stol(argv[3]));
  if (mode == "run" && argc == 4) return run(fs::absolute(argv[2]), fs::absolute(argv[3]));
  std::cerr << "usage: exchange_bench make OUT.db COUNT | run CATALOGUE.db WORKDIR\n";
  return 2;
}
