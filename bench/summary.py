#!/usr/bin/env python3
"""Summary of one benchmark run: the figures of bench/ratios.txt, worked out from the JSON files
that run wrote, with the line times and the throughputs beside them. Markdown tables, so the
output can go into docs/performance.md as it stands.

    summary.py RESULTS_DIR RATIOS_FILE
"""
import json
import os
import sys

TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
BENCH_FILES = ["bench_lists", "bench_exchange", "bench_contention"]


def load(results_dir):
    """name -> run record, in the order the executables define them. With repetitions the
    median stands for the benchmark, and `repetitions` and `run_iterations` say what it is the
    median of."""
    runs, medians, order, context = {}, {}, {}, {}
    for file_no, base in enumerate(BENCH_FILES):
        path = os.path.join(results_dir, base + ".json")
        if not os.path.exists(path):
            continue
        with open(path) as f:
            doc = json.load(f)
        context = context or doc.get("context", {})
        for b in doc.get("benchmarks", []):
            name = b.get("run_name", b["name"])
            order.setdefault(name, (file_no, b.get("family_index", 0),
                                    b.get("per_family_instance_index", 0)))
            if b.get("error_occurred"):
                runs[name] = dict(b, skipped=True)
                continue
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") == "median":
                    medians[name] = b
                continue
            first = runs.setdefault(name, dict(b, run_iterations=[]))
            first["run_iterations"].append(b.get("iterations", 0))
    for name, m in medians.items():
        if not runs.get(name, {}).get("skipped"):
            runs[name] = dict(m, run_iterations=runs.get(name, {}).get("run_iterations", []))
    ordered = sorted(runs.items(), key=lambda item: order.get(item[0], (99, 0, 0)))
    return dict(ordered), context


def iterations_text(run):
    its = run.get("run_iterations") or [run.get("iterations", 0)]
    each = fmt_num(sum(its) / len(its))
    return "%d × %s" % (len(its), each) if run.get("run_type") == "aggregate" else each


def ns(run, key="real_time"):
    return run[key] * TO_NS[run.get("time_unit", "ns")]


def fmt_time(v_ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if v_ns >= scale:
            return "%.3g %s" % (v_ns / scale, unit)
    return "%.0f ns" % v_ns


def fmt_num(v):
    if v >= 1e6:
        return "%.3gM" % (v / 1e6)
    if v >= 1e4:
        return "%.3gk" % (v / 1e3)
    return "%.4g" % v


def goals(runs, ratios_file):
    rows = []
    with open(ratios_file) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            kind, label, a, b, goal = line.split("|")
            ra = runs.get(a)
            if kind == "ratio":
                rb = runs.get(b)
                ok = ra and rb and not ra.get("skipped") and not rb.get("skipped")
                value = ns(ra) / ns(rb) if ok else None
                shown = "%.2f×" % value if ok else "missing"
            else:  # share: percentage of the benchmark's own line-time counter
                ok = ra and not ra.get("skipped") and b in ra
                value = 100.0 * ns(ra) / (ra[b] * 1e6) if ok else None
                shown = "%.4f %%" % value if ok else "missing"
            if goal == "-":
                verdict, goal_text = "information", "-"
            else:
                limit = float(goal)
                goal_text = ("≤ %s×" if kind == "ratio" else "≤ %s %%") % goal
                verdict = "missing" if value is None else ("met" if value <= limit else "NOT MET")
            rows.append((label, shown, goal_text, verdict))
    return rows


def main():
    results_dir, ratios_file = sys.argv[1], sys.argv[2]
    runs, context = load(results_dir)
    out = []
    load_avg = context.get("load_avg")
    out.append("Run of %s on %s CPUs at %s MHz%s; benchmark library built as %s." % (
        context.get("date", "?"), context.get("num_cpus", "?"), context.get("mhz_per_cpu", "?"),
        ", load average %s" % ", ".join("%.2f" % x for x in load_avg) if load_avg else "",
        context.get("library_build_type", "?")))
    out.append("")

    out.append("| benchmark | time | CPU | runs × iterations |")
    out.append("|---|---:|---:|---:|")
    for name, r in runs.items():
        if r.get("skipped"):
            out.append("| %s | skipped: %s | | |" % (name, r.get("error_message", "")))
            continue
        out.append("| %s | %s | %s | %s |" % (name, fmt_time(ns(r)), fmt_time(ns(r, "cpu_time")),
                                             iterations_text(r)))
    out.append("")

    lines = [(n, r) for n, r in runs.items() if "line_ms_115200" in r and not r.get("skipped")]
    if lines:
        out.append("| exchange | characters (frame + reply) | driver | line at 9600 | "
                   "line at 19200 | line at 115200 | driver / line at 115200 |")
        out.append("|---|---:|---:|---:|---:|---:|---:|")
        for n, r in lines:
            out.append("| %s | %d + %d | %.0f ns | %.2f ms | %.2f ms | %.3f ms | %.4f %% |" % (
                n, r["frame_bytes"], r["reply_bytes"], ns(r), r["line_ms_9600"],
                r["line_ms_19200"], r["line_ms_115200"],
                100.0 * ns(r) / (r["line_ms_115200"] * 1e6)))
        out.append("")

    loops = [(n, r) for n, r in runs.items() if "exchanges_per_s" in r and not r.get("skipped")]
    if loops:
        out.append("| exchange loop | exchanges/s | GetRegisterData calls/s (all readers) |")
        out.append("|---|---:|---:|")
        for n, r in loops:
            out.append("| %s | %s | %s |" % (n, fmt_num(r["exchanges_per_s"]),
                                            fmt_num(r["reader_calls_per_s"])))
        out.append("")

    out.append("| figure | measured | goal | |")
    out.append("|---|---:|---:|---|")
    for row in goals(runs, ratios_file):
        out.append("| %s | %s | %s | %s |" % row)
    out.append("")

    peer = os.path.join(results_dir, "modbus_peer.json")
    if os.path.exists(peer):
        with open(peer) as f:
            p = json.load(f)
        out.append("| Modbus RTU pair over a pseudo-terminal | |")
        out.append("|---|---:|")
        out.append("| transactions (%d registers read each) | %d |" % (p["registers"],
                                                                    p["transactions"]))
        out.append("| transactions per second | %.0f |" % p["transactions_per_second"])
        out.append("| client CPU per transaction | %.2f us |" % p["client_cpu_us_per_transaction"])
        out.append("| server CPU per transaction | %.2f us |" % p["server_cpu_us_per_transaction"])
        out.append("")
    print("\n".join(out))


if __name__ == "__main__":
    main()
