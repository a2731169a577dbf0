#!/usr/bin/env python3
"""Turns PostgreSQL's statement log of one request (or of one till step) into a pgbench script
that sends the same statements, in the same transactions, with the same parameters.

  replay.py LOG SCRIPT VARS [MAP]

LOG is the server log written with log_statement = 'all' while the request ran; SCRIPT gets the
pgbench script, VARS the parameter values as NAME=VALUE lines (for pgbench -D). Parameters are
bound as the server binds them, except values that must differ from one transaction to the next
(the ids a request creates, the order it pays, the outlet it sells in). MAP, a JSON file, says
which: {"head": [pgbench lines run first, setting the per-transaction variables],
"values": {captured text: SQL expression}, "keep": [ids that stay as captured],
"new_ids": pgbench variable that numbers new ids}. Such a parameter becomes the expression
(computed by PostgreSQL from pgbench's integer variables, since pgbench has no text
expressions); a parameter that holds such a value inside a longer text (an id array, the order
lines' JSON) becomes format() of that text with the values put in. Any other id-shaped value
not kept is an id the request created: it gets an expression of its own over `new_ids`, an
md5 that scatters the ids as the server's random ones are.
"""
import json
import re
import sys

UUID = re.compile(r"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")

def new_id_expr(slot, variable):
    """An id the replayed request creates: unique per slot and number :variable, and scattered
    like the random ids the server makes, so that inserting it costs an index what a random id
    costs (ids in order would all land on the last page of each index)."""
    return f"md5('{slot}-' || :{variable})::uuid"


NAME_CHAR = re.compile(r"[0-9A-Za-z_\x80-\U0010ffff]")


def shield_colons(sql):
    """The statement with every colon inside a string literal written as an escape (E'\\x3a'):
    pgbench reads :name anywhere in a statement, inside quotes too, as one of its variables (a
    to_char() pattern such as 'HH24:MI:SS' would become parameters that the statement never
    uses). A plain literal holding a colon becomes an E'' literal, its backslashes doubled."""
    out, i, n = [], 0, len(sql)
    while i < n:
        c = sql[i]
        # E'...': backslash escapes (an E that ends a longer name is no prefix)
        escaped = (c == "'" and i > 0 and sql[i - 1] in "Ee"
                   and (i < 2 or not NAME_CHAR.match(sql[i - 2])))
        if c == '"':  # a quoted identifier, copied as it is
            end = i + 1
            while end < n and not (sql[end] == '"' and sql[end + 1:end + 2] != '"'):
                end += 2 if sql[end] == '"' else 1
            out.append(sql[i:end + 1])
            i = end + 1
        elif c == "'":
            body, j = [], i + 1
            while j < n:
                if escaped and sql[j] == "\\" and j + 1 < n:
                    body.append("\\x3a" if sql[j + 1] == ":" else sql[j:j + 2])
                    j += 2
                elif sql[j] == "'" and sql[j + 1:j + 2] == "'":
                    body.append("''")
                    j += 2
                elif sql[j] == "'":
                    break
                else:
                    body.append(sql[j])
                    j += 1
            text = "".join(body)
            if ":" in text:
                if not escaped:
                    out.append("E")
                    text = text.replace("\\", "\\\\")
                text = text.replace(":", "\\x3a")
            out.append("'" + text + "'")
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_statements(path):
    text = open(path).read()
    entries = re.split(r"\n(?=\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d+ \w+ \[\d+\] )", text)
    statements = []  # [sql, {n: value}]
    for entry in entries:
        m = re.match(r"\S+ \S+ \S+ \[(\d+)\] (LOG|DETAIL):\s+(.*)", entry, re.S)
        if not m:
            continue
        kind, body = m.group(2), m.group(3)
        if kind == "LOG":
            s = re.match(r"(?:statement|execute [^:]*):\s*(.*)", body, re.S)
            if s and "log_statement" not in s.group(1) and "pg_reload_conf" not in s.group(1):
                statements.append([s.group(1).strip(), {}])
        elif kind == "DETAIL" and statements and body.startswith("parameters:"):
            for n, v in re.findall(r"\$(\d+) = ('(?:[^']|'')*'|NULL)", body):
                statements[-1][1][int(n)] = v
    return statements


def main():
    log, script_path, vars_path = sys.argv[1:4]
    mapping = json.load(open(sys.argv[4])) if len(sys.argv) > 4 else {}
    values = dict(mapping.get("values", {}))
    keep = set(mapping.get("keep", []))
    new_ids = mapping.get("new_ids")
    statements = read_statements(log)
    if not statements:
        sys.exit("no statement of the request was logged")
    created = []  # the ids the request created, in the order they were first sent

    def expression_of(text):
        """The expression standing for `text`, or None when it is bound as captured."""
        if text in values:
            return values[text]
        if new_ids and UUID.fullmatch(text) and text not in keep:
            values[text] = new_id_expr(len(created), new_ids)
            created.append(text)
            return values[text]
        return None

    script, variables = list(mapping.get("head", [])), []
    for i, (sql, params) in enumerate(statements):
        def var(m):
            n = int(m.group(1))
            name = f"p{i}_{n}"
            value = params.get(n, "NULL")
            if value == "NULL":
                return "NULL"
            value = value[1:-1].replace("''", "'")
            whole = expression_of(value)
            if whole is not None:
                return f"({whole})"
            # Values inside a longer text: ids found in it, and any other mapped text.
            inner = []
            for found in UUID.findall(value):
                if found not in inner and expression_of(found) is not None:
                    inner.append(found)
            for key in values:
                if key not in inner and key in value and not UUID.fullmatch(key):
                    inner.append(key)
            if not inner:
                variables.append((name, value))
                return ":" + name
            pattern = "|".join(re.escape(k) for k in sorted(inner, key=len, reverse=True))
            template = re.sub(pattern, lambda f: f"%{inner.index(f.group(0)) + 1}$s",
                              value.replace("%", "%%"))
            variables.append((name, template))
            return f"format(:{name}, {', '.join(values[k] for k in inner)})"

        line = re.sub(r"\$(\d+)", var, shield_colons(sql))
        script.append(" ".join(line.split()) + ";")
    open(script_path, "w").write("\n".join(script) + "\n")
    with open(vars_path, "w") as f:
        for name, value in variables:
            if "\n" in value:
                sys.exit(f"parameter {name} holds a line break, which pgbench -D cannot pass")
            f.write(f"{name}={value}\n")


if __name__ == "__main__":
    main()
