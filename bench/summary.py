#!/usr/bin/env python3
"""Summary of one benchmark run: the figures of bench/ratios.txt, worked out from the JSON files
that run wrote (Google Benchmark's, paced_cycle.json, dead_unit.json, and the rounds of
modbus_peer and hostlink_peer), with the line times and the throughputs beside them. Markdown tables, so the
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
            if runs.get(name, {}).get("skipped"):
                continue  # one repetition failed: the benchmark stands as skipped
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") == "median":
                    medians[name] = b
                continue
            first = runs.setdefault(name, dict(b, run_iterations=[], run_times=[]))
            first["run_iterations"].append(b.get("iterations", 0))
            first["run_times"].append(ns(b))
    for name, m in medians.items():
        if not runs.get(name, {}).get("skipped"):
            runs[name] = dict(m, run_iterations=runs.get(name, {}).get("run_iterations", []),
                              run_times=runs.get(name, {}).get("run_times", []))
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


def load_program(results_dir, name):
    """<name>.json of a program that drives the simulator (paced_cycle, dead_unit), or None."""
    path = os.path.join(results_dir, name + ".json")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)


def load_peers(results_dir):
    """Round number -> {"modbus": record, "hostlink": record}, from <name>-<round>.json."""
    rounds = {}
    for name, side in (("modbus_peer", "modbus"), ("hostlink_peer", "hostlink")):
        prefix = name + "-"
        for fname in os.listdir(results_dir):
            if fname.startswith(prefix) and fname.endswith(".json"):
                try:
                    n = int(fname[len(prefix):-len(".json")])
                except ValueError:
                    continue
                with open(os.path.join(results_dir, fname)) as f:
                    rounds.setdefault(n, {})[side] = json.load(f)
    return dict(sorted(rounds.items()))


def median(values):
    v = sorted(values)
    if not v:
        return None
    n = len(v)
    return v[n // 2] if n % 2 else 0.5 * (v[n // 2 - 1] + v[n // 2])


def peer_ratio(peers, key):
    """Median over the rounds of ours / libmodbus's for `key`, each round's pair on its own."""
    return median([r["hostlink"][key] / r["modbus"][key] for r in peers.values()
                   if "hostlink" in r and "modbus" in r and r["modbus"].get(key)])


def goals(runs, ratios_file, paced=None, peers=None, dead=None):
    rows = []
    with open(ratios_file) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            kind, label, a, b, goal = line.split("|")
            ra = runs.get(a)
            if kind == "paced":  # measured / (line + turnaround) within goal of 1
                c = next((c for c in (paced or {}).get("configs", []) if c["name"] == a), None)
                value = c["ratio"] if c else None
                shown = "%.4f" % value if c else "missing"
                limit = float(goal)
                rows.append((label, shown, "1 ± %s" % goal,
                             "missing" if value is None else
                             ("met" if abs(value - 1) <= limit else "NOT MET")))
                continue
            if kind == "dead":  # a figure of dead_unit.json, at least goal
                value = (dead or {}).get(a)
                shown = "%.1f %%" % (100 * value) if value is not None else "missing"
                if goal == "-":
                    rows.append((label, shown, "-", "information"))
                else:
                    rows.append((label, shown, "≥ %g %%" % (100 * float(goal)),
                                 "missing" if value is None else
                                 ("met" if value >= float(goal) else "NOT MET")))
                continue
            if kind == "peer":  # ours / libmodbus's, at least ("min") or at most ("max") goal
                value = peer_ratio(peers or {}, a)
                shown = "%.3f×" % value if value is not None else "missing"
                limit = float(goal)
                goal_text = ("≥ %s×" if b == "min" else "≤ %s×") % goal
                verdict = "missing" if value is None else (
                    "met" if (value >= limit if b == "min" else value <= limit) else "NOT MET")
                rows.append((label, shown, goal_text, verdict))
                continue
            if kind == "ratio":
                rb = runs.get(b)
                ok = ra and rb and not ra.get("skipped") and not rb.get("skipped")
                value = ns(ra) / ns(rb) if ok else None
                shown = "%.2f×" % value if ok else "missing"
            elif kind == "counter":  # a counter of the benchmark itself, at most goal
                ok = ra and not ra.get("skipped") and b in ra
                value = ra[b] if ok else None
                shown = "%.2f×" % value if ok else "missing"
            else:  # share: percentage of the benchmark's own line-time counter
                ok = ra and not ra.get("skipped") and b in ra
                value = 100.0 * ns(ra) / (ra[b] * 1e6) if ok else None
                shown = "%.4f %%" % value if ok else "missing"
            if goal == "-":
                verdict, goal_text = "information", "-"
            else:
                limit = float(goal)
                goal_text = ("≤ %s×" if kind in ("ratio", "counter") else "≤ %s %%") % goal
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

    out.append("| benchmark | time | CPU | runs × iterations | least – most of the runs |")
    out.append("|---|---:|---:|---:|---:|")
    for name, r in runs.items():
        if r.get("skipped"):
            out.append("| %s | skipped: %s | | | |" % (name, r.get("error_message", "")))
            continue
        times = r.get("run_times") or []
        spread = ("%s – %s" % (fmt_time(min(times)), fmt_time(max(times)))
                  if len(times) > 1 else "")
        out.append("| %s | %s | %s | %s | %s |" % (name, fmt_time(ns(r)),
                                                  fmt_time(ns(r, "cpu_time")),
                                                  iterations_text(r), spread))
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

    slices = [(n, r) for n, r in runs.items() if "slowdown" in r and not r.get("skipped")]
    if slices:
        out.append("| exchange loop in slices | alone | 4 readers | 4 spinners | "
                   "readers / alone | spinners / alone | readers / spinners |")
        out.append("|---|---:|---:|---:|---:|---:|---:|")
        for n, r in slices:
            out.append("| %s | %.0f ns | %.0f ns | %.0f ns | %.2f× | %.2f× | %.2f× |" % (
                n, r["alone_ns"], r["readers_ns"], r["spinners_ns"], r["slowdown"],
                r["machine"], r["driver"]))
        out.append("")

    paced = load_program(results_dir, "paced_cycle")
    if paced:
        out.append("Paced read cycle: %d variables, %d read-list entries, blockSize %d, %d bit/s, "
                   "%d bits per character; %d cycles per configuration in %d interleaved rounds; "
                   "load average %s at its start, %s at its end." % (
                       paced["variables"], paced["entries"], paced["block_size"], paced["baud"],
                       paced["bits_per_char"], paced["cycles"], paced["rounds"],
                       paced["load_avg_start"], paced["load_avg_end"]))
        out.append("")
        out.append("| configuration | exchanges per cycle | characters per cycle | line time | "
                   "turnaround | line + turnaround | measured | ratio | rounds' ratios | "
                   "measured − expected per exchange | client CPU per cycle | "
                   "cycleDone rises every |")
        out.append("|---|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|---:|")
        for c in paced["configs"]:
            per_exchange = (c["measured_ms"] - c["expected_ms"]) / c["exchanges_per_cycle"]
            rises = ("%.2f exchanges" % c["cycle_done_exchanges_mean"]
                     if c["cycle_done_exchanges_mean"] else "-")
            out.append("| %s | %d | %d | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.4f | %s | "
                       "%+.3f ms | %.1f ms | %s |" % (
                           c["name"], c["exchanges_per_cycle"], c["chars_per_cycle"],
                           c["line_ms"], c["turnaround_ms"], c["expected_ms"], c["measured_ms"],
                           c["ratio"], ", ".join("%.4f" % r for r in c["rounds_ratio"]),
                           per_exchange, c["client_cpu_ms_per_cycle"], rises))
        out.append("")

    peers = load_peers(results_dir)
    if peers:
        out.append("Side by side over a pseudo-terminal, unpaced, 30 words (registers) read per "
                   "transaction: medians of %d rounds, libmodbus's and ours in alternation; the "
                   "ratio is the median of each round's ours / libmodbus's." % len(peers))
        out.append("")
        out.append("| | libmodbus RTU client and server | cpmlink host loop and cpmlink-sim | "
                   "ours / libmodbus's | per round (libmodbus; ours) |")
        out.append("|---|---:|---:|---:|---|")
        rows = (("transactions per second", "transactions_per_second", "%.0f"),
                ("client CPU per transaction", "client_cpu_us_per_transaction", "%.2f us"),
                ("client CPU: user part", "client_user_us_per_transaction", "%.2f us"),
                ("client CPU: system part", "client_system_us_per_transaction", "%.2f us"),
                ("server CPU per transaction (whole run)", "server_cpu_us_per_transaction",
                 "%.2f us"))
        for label, key, fmt in rows:
            def side(name):
                vals = [r[name][key] for r in peers.values() if name in r and key in r[name]]
                return (fmt % median(vals)) if vals else "missing", vals
            m_text, m_vals = side("modbus")
            h_text, h_vals = side("hostlink")
            ratio = peer_ratio(peers, key)
            out.append("| %s | %s | %s | %s | %s; %s |" % (
                label, m_text, h_text, "%.3f×" % ratio if ratio is not None else "-",
                " ".join(fmt.split()[0] % v for v in m_vals),
                " ".join(fmt.split()[0] % v for v in h_vals)))
        txns = sorted({r[s]["transactions"] for r in peers.values() for s in r})
        out.append("")
        out.append("Transactions per round: %s." % ", ".join(str(t) for t in txns))
        out.append("")

    dead = load_program(results_dir, "dead_unit")
    if dead:
        out.append("A dead unit: cpmlink-host watching units 0, 1 and 2 on cpmlink-sim paced at %d "
                   "bit/s for %g s, all answering and unit 1 dead, both at once; load average %s "
                   "at the start, %s at the end. Data exchanges: neither mode changes nor "
                   "failed." % (dead["baud"], dead["seconds"], dead["load_avg_start"],
                                dead["load_avg_end"]))
        out.append("")
        out.append("| round | all answer: data exchanges/s | unit 1 dead: data exchanges/s | "
                   "dead / all | time-outs (dead) | mode changes (dead) |")
        out.append("|---:|---:|---:|---:|---:|---:|")
        for i, r in enumerate(dead["rounds"], 1):
            out.append("| %d | %.2f | %.2f | %.1f %% | %d | %d |" % (
                i, r["all"]["data_exchanges_per_s"], r["dead"]["data_exchanges_per_s"],
                100 * r["ratio"], r["dead"]["timeouts"], r["dead"]["mode_changes"]))
        out.append("")

    out.append("| figure | measured | goal | |")
    out.append("|---|---:|---:|---|")
    for row in goals(runs, ratios_file, paced, peers, dead):
        out.append("| %s | %s | %s | %s |" % row)
    out.append("")
    print("\n".join(out))


if __name__ == "__main__":
    main()
