// Benchmark of the setup description parser: generates a description of the
// given number of lines (default 100,000) in the shape of a large product
// (packages with their operations, suites of ten packages, a configuration
// line per suite), parses it and prints the time the parse took.
//
//   bench_parse [LINES]
//
// bench/parse.sh runs it at several sizes under /usr/bin/time for the peak
// memory.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TRcfunc.h"
#include "TRinstParse.h"

namespace {

// The description as text, exactly `lines` physical lines.
std::string generate(long lines)
{
    std::string text =
        "SetupVersion 1\nProductName Bench Product\nProductVersion 1\nProductDirectory Bench\n"
        "LogFile setup.log\nHistoryFile bench\n";
    long count = 6;
    const long perSuite = 10;
    // A package of eight lines per package, a Suite line per ten packages,
    // one configuration line per suite at the end, and ConfigBegin/End.
    const long perBlock = perSuite * 8 + 1 + 1;
    long suites = (lines - count - 2) / perBlock;
    char buf[2048];
    for (long s = 0; s < suites; ++s) {
        std::string names;
        for (long p = s * perSuite; p < (s + 1) * perSuite; ++p) {
            std::snprintf(buf, sizeof buf,
                          "Package \"pkg%ld\" \"Package number %ld\"\n"
                          "Copy \"bin/tool%ld\" \"bin/tool%ld\" 20480 0755 0 0\n"
                          "CopyZ \"doc/manual%ld.txt\" \"\" 4096 0644 0 0\n"
                          "Mkdir \"lib/p%ld\" 0755 0 0\n"
                          "Untar \"p%ld.tar\" 102400 \"lib/p%ld/a.so\" 51200 \"lib/p%ld/b.so\" 51200 "
                          "\"lib/p%ld/c.so\" 0\n"
                          "SoftLink \"bin\" \"tool%ld\" \"tool%ld-1\"\n"
                          "RegData \"HKEY_LOCAL_MACHINE\" \"Software\\\\Bench\\\\%ld\" \"Path\" \"%%d/bin\"\n"
                          "SelfReg \"bin/tool%ld\"\n",
                          p, p, p, p, p, p, p, p, p, p, p, p, p, p);
            text += buf;
            names += " pkg" + std::to_string(p);
        }
        text += "Suite \"suite" + std::to_string(s) + "\"" + names + (s % 7 ? "\n" : " Vital\n");
    }
    count += suites * (perBlock - 1);
    text += "ConfigBegin\n";
    for (long s = 0; s < suites; ++s) {
        std::snprintf(buf, sizeof buf, "%ld Suite \"suite%ld\" \"Suite %ld\" \"\" %d\n", 10 + s, s, s,
                      static_cast<int>(s % 2));
        text += buf;
    }
    text += "ConfigEnd\n";
    count += suites + 2;
    for (; count < lines; ++count)
        text += "# padding\n";
    return text;
}

}  // namespace

int main(int argc, char **argv)
{
    long lines = argc > 1 ? std::atol(argv[1]) : 100000;
    if (lines < 10) {
        std::fprintf(stderr, "usage: %s [LINES >= 10]\n", argv[0]);
        return 2;
    }
    const char *tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/trinst-bench.XXXXXX";
    if (!mkdtemp(&dir[0])) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string path = dir + "/cdinst.dat";
    std::string text = generate(lines);
    FILE *fp = std::fopen(path.c_str(), "w");
    if (!fp || std::fwrite(text.data(), 1, text.size(), fp) != text.size() || std::fclose(fp) != 0) {
        std::perror(path.c_str());
        return 1;
    }
    text.clear();
    text.shrink_to_fit();

    auto start = std::chrono::steady_clock::now();
    TR_instCDinst *setup = TR_instReadCDinst(path.c_str(), nullptr);
    auto parsed = std::chrono::steady_clock::now();
    long packages = 0, suites = 0, configs = 0, opers = 0;
    for (TR_InstPackageNode *n = setup ? setup->pPackageList : nullptr; n; n = n->pNext, ++packages)
        for (TR_InstOper *o = n->pPackage->pOperList; o; o = o->pNext)
            ++opers;
    for (TR_InstSuiteList *s = setup ? setup->pSuiteList : nullptr; s; s = s->pNext)
        ++suites;
    for (TR_InstConfigList *c = setup ? setup->pConfigList : nullptr; c; c = c->pNext)
        ++configs;
    TR_instFreeCDinst(setup);
    auto freed = std::chrono::steady_clock::now();
    unlink(path.c_str());
    rmdir(dir.c_str());
    if (!setup) {
        std::fprintf(stderr, "bench_parse: the generated description was refused\n");
        return 1;
    }
    using ms = std::chrono::duration<double, std::milli>;
    std::printf("lines=%ld packages=%ld operations=%ld suites=%ld configurations=%ld "
                "parse_ms=%.1f free_ms=%.1f\n",
                lines, packages, opers, suites, configs, ms(parsed - start).count(),
                ms(freed - parsed).count());
    return 0;
}
