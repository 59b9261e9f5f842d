// Throughput of the syntax library over the crate corpus: lexing, parsing and
// printing, each in MB/s of source text, measured in one run, and the cost of parsing
// plus printing relative to lexing.
//
//   vexil_bench [--benchmark_filter=...]        (VEXIL_CORPUS_DIR overrides the corpus)
//
// The files are read once. Every phase runs over the same files: those that lex and
// parse, so that the three figures are comparable.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "syntax/items.h"
#include "tokens/lexer.h"
#include "tokens/span.h"
#include "tokens/token.h"
#include "syntax/tree.h"

namespace {

using namespace vexil;

struct CorpusFile {
    std::string name;
    std::string source;
    std::unique_ptr<SpanTable> spans;  // of the kept tokens
    TokenStream tokens;
    NodeBox tree;
};

struct Corpus {
    std::vector<CorpusFile> files;
    size_t bytes = 0;
    size_t skipped = 0;  // files that do not lex or parse
};

std::vector<std::string> corpus_paths() {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    const char* env = std::getenv("VEXIL_CORPUS_DIR");
    std::vector<fs::path> roots = {env ? env : "/usr/share/cargo/registry",
                                   fs::path(VEXIL_SOURCE_DIR) / "tests" / "corpus" / "modern"};
    for (const fs::path& root : roots) {
        std::error_code ec;
        if (!fs::is_directory(root, ec)) continue;
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec) && it->path().extension() == ".rs") out.push_back(it->path().string());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

Corpus load_corpus() {
    Corpus corpus;
    for (const std::string& path : corpus_paths()) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        CorpusFile file;
        file.name = path;
        file.source = std::move(text).str();
        file.spans = std::make_unique<SpanTable>();
        Result<TokenStream> tokens = lex(file.source, file.name, *file.spans);
        if (!tokens.ok()) {
            ++corpus.skipped;
            continue;
        }
        file.tokens = tokens.value();
        Result<NodeBox> tree = parse_file(file.tokens);
        if (!tree.ok()) {
            ++corpus.skipped;
            continue;
        }
        file.tree = std::move(tree).value();
        corpus.bytes += file.source.size();
        corpus.files.push_back(std::move(file));
    }
    return corpus;
}

const Corpus& corpus() {
    static const Corpus loaded = load_corpus();
    return loaded;
}

void BM_Lex(benchmark::State& state) {
    const Corpus& c = corpus();
    for (auto _ : state) {
        for (const CorpusFile& f : c.files) {
            SpanTable spans;
            Result<TokenStream> tokens = lex(f.source, f.name, spans);
            benchmark::DoNotOptimize(tokens);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.bytes));
}

void BM_Parse(benchmark::State& state) {
    const Corpus& c = corpus();
    for (auto _ : state) {
        for (const CorpusFile& f : c.files) {
            Result<NodeBox> tree = parse_file(f.tokens);
            benchmark::DoNotOptimize(tree);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.bytes));
}

void BM_Print(benchmark::State& state) {
    const Corpus& c = corpus();
    for (auto _ : state) {
        for (const CorpusFile& f : c.files) {
            TokenStream printed = to_tokens(*f.tree);
            benchmark::DoNotOptimize(printed);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.bytes));
}

// Repeated, because the machine may be shared: the ratio is taken from the fastest
// repetition of each phase, the one least disturbed by other work.
BENCHMARK(BM_Lex)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_Print)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);

// Keeps the fastest time per iteration of each phase, to report the ratio after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            double t = run.real_accumulated_time / double(run.iterations);
            auto [it, fresh] = seconds.emplace(run.run_name.function_name, t);
            if (!fresh) it->second = std::min(it->second, t);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const Corpus& c = corpus();
    std::printf("corpus: %zu files, %.1f MB (%zu files left out: they do not lex or parse)\n", c.files.size(),
                double(c.bytes) / 1e6, c.skipped);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto time = [&](const char* name) {
        auto it = reporter.seconds.find(name);
        return it == reporter.seconds.end() ? 0.0 : it->second;
    };
    double lex = time("BM_Lex"), parse = time("BM_Parse"), print = time("BM_Print");
    if (lex > 0 && parse > 0 && print > 0)
        std::printf("fastest repetitions: lex %.1f ms (%.0f MB/s), parse %.1f ms (%.0f MB/s), print %.1f ms (%.0f MB/s)\n"
                    "(parse + print) / lex = %.2f\n",
                    lex * 1e3, double(c.bytes) / 1e6 / lex, parse * 1e3, double(c.bytes) / 1e6 / parse, print * 1e3,
                    double(c.bytes) / 1e6 / print, (parse + print) / lex);
    benchmark::Shutdown();
    return 0;
}
