"""What the functions are called with, how, and what happens meanwhile. Every entry is Kiv source text.

No string here starts at the root or holds "..", so that whatever takes it for a path stays in the scratch folder.
"""

# They sleep, signal, run programs, send mail or reach the network.
LEFT_OUT = """sleep usleep posix_kill exec system passthru shell_exec popen mail syslog fsockopen pfsockopen
    ftp_connect gethostbyname gethostbynamel gethostbyaddr checkdnsrr getmxrr""".split()

# The language's own operations are tried like functions of as many arguments as they name.
OPERATIONS = [
    *(f"$result = $a0 {sign} $a1;" for sign in "+ / % . << ^ == === <".split()),
    *(f"$a0 {sign} $a1;" for sign in "= += .= |=".split()),
    *(f"$result = {sign}$a0;" for sign in "- ~ ++ (int) (string) (array) (object)".split()),
    *(statement.replace("PLACE", place)
      for place in ["$a0[$a1]", "$a0{$a1}", "$a0[$a1][$a1]", "$a0->$a1", "$a0->a[$a1]", "$$a0", "${$a0}[$a1]"]
      for statement in ["$result = PLACE . $a2;", "$result = PLACE = $a2;", "PLACE .= $a2;", "$result = PLACE--;",
                        "PLACE = &$a2;", "$a2 = &PLACE;", "unset(PLACE);", "$result = isset(PLACE);",
                        "PLACE = meddle();", "list(PLACE, list($a1)) = $a2;", "meddle_by_reference(PLACE, $none);",
                        "foreach (PLACE as $a1 => $a2) meddle();", "$result = PLACE->meddle($none, PLACE);"]),
    "$a0[][] = $a1;", "$result = array($a0 => $a1, $a1 => &$a0, $none);", 'echo $a0, "$a0 $none $a1[a] $a1->a";',
    "$result = $a0($a1, $none, &$a2);", "$result = new $a0($a1);", "$a0->$a1($a2);", "meddler::$a0($a1);",
    "switch ($a0) { case $a1: case $none: meddle(); }", "foreach ($a0 as $a0[$a1]) echo $a0;", "global $$a0;",
    "while (1) break $a0;", "$result = include $a0;", "$result = eval($a0);", "exit($a0);",
]

# The working directory of every call.
FILES = {"a": 'a,"b\n<meta name="c" content="d">\n<?kiv meddle() ?>', "ini": "[a]\nb = E_ALL\n", "folder/a": ""}

SCALARS = ["null", "true", "false", "0", "1", "-1", "2", "3", "7", "64", "-0.5", "acos(2)", "1e308 * 10"]

# Only with one of these may a call use up its memory or its time. The nines are the largest integer as a number,
# so that a forward seek in a file being compressed fills two gigabytes until the time-out. The array is deeper than
# the stack reaches, so that each walk meets the stack guard, and printed with its indentation it would take
# gigabytes.
HUGE = ["2147483647", "-2147483647 - 1", "2147483646", "1073741824", "-1e300", 'str_repeat("9", 400)', "nested(20000)"]

STRINGS = [
    '""', '"a"', r'"a\0b"', r'"\0"', r'"\xff\xe0\x80\\"', '"1"', '"r+"', '"w"', '"ini"', '"folder"', '"a0"',
    '"GLOBALS"', 'str_repeat("a b\\n", 1500)',
    '"meddle"', '"meddle_by_reference"', '"meddler"', '"meddle()"', '"array_pop"', '"extract"',
    r"""'%s%2$5d%c%[a]%n%'""", '"a2X3N*@9H"', '"(a|(b*))+"', '"#(a)|(b*)#"', '"#.#e"', r"'\\2$1\\0'",
    '"a[]=1&a0[b][=%0&GLOBALS=2"', '"next monday 12:00"', '"precision"', '"error_prepend_string"',
    """'<a b="c" xmlns:d="e">f&amp;<?g h?><d:i/><a href="j"><form></a>'""",
    """'a:2:{i:0;O:7:"meddler":1:{s:1:"a";R:1;}i:1;O:4:"none":0:{}}'""", """'a0|O:7:"meddler":0:{}a1|R:1;'""",
    'gzcompress("abc")', '"http://127.0.0.1:" . DATA_PORT', '"ftp://127.0.0.1:" . FTP_PORT . "/a"',
]

TABLES = [
    "array()", "array(3, 1, 2, 1)", 'array("a" => "b", "" => null, "a0" => 0.5, -1 => "GLOBALS")',
    'array(array(1, array("a")), array(), "b" => array(2), new meddler)', 'array(2147483647 => "a")',
    'array("#a#e", "#(b)#", array())', "array(&$a0, &$a1, &$a1)", "walked(range(1, 40))", "nested(300)",
    'array(new meddler, "meddle")', 'array("meddler", "meddle")', "new stdClass", "new meddler",
    """unserialize('O:4:"none":1:{s:1:"a";i:1;}')""", 'dir(".")', "self_containing(array(1))",
    "self_containing(new meddler)", "$GLOBALS",
]

# Each is also passed closed.
RESOURCES = [
    'fopen("a", "r+")', "tmpfile()", 'popen("echo a", "r")', 'fsockopen("127.0.0.1", DATA_PORT)',
    'opendir(".")', 'gzopen("a", "r")', 'gzopen("z", "w")', 'ftp_connect("127.0.0.1", FTP_PORT)',
    "meddling_parser()", "mysql_connect()", "mysql_pconnect()", 'mysql_query("SELECT 1 AS a, NULL AS b")',
    'mysql_unbuffered_query("SELECT 1 AS a UNION SELECT 2")', 'pg_connect("")', 'pg_pconnect("")',
    'pg_query(pg_connect(""), "SELECT 1 AS a, NULL AS b UNION SELECT 2, \'c\'")',
    'pg_query(pg_connect(""), "BEGIN") ? pg_lo_open(pg_connect(""), pg_lo_create(pg_connect("")), "w+") : 0',
    'pg_query(pg_connect(""), "COPY (SELECT 1) TO STDOUT")',
    'dba_open("scratch.db", "c", "gdbm")', 'dba_popen("pool.db", "c", "gdbm")', "drawn_image()",
    'odbc_connect("kivlite", "", "")', 'odbc_pconnect("kivlite", "", "")',
    """odbc_exec(odbc_connect("kivlite", "", ""), "SELECT 1 AS a, NULL AS b, x'00ff' AS c")""",
    'odbc_prepare(odbc_pconnect("kivlite", "", ""), "SELECT ? AS a, ? AS b")', "pdf_new()", "pdf_with_images()",
    'pdf_with_images("document")', 'pdf_with_images("template")',
]

KINDS = [SCALARS, SCALARS, HUGE, STRINGS, STRINGS, STRINGS, TABLES, TABLES, RESOURCES,
         RESOURCES + [f"closed({resource})" for resource in RESOURCES]]

# What bails out, or can tie values into a cycle. A fatal error bails out unseen when the call has set
# error_reporting to 0, or under an @, as closing a document can.
LEFT_TO_THE_SWEEP = ["exit", "no_such_function", "@pdf_close", "= &$a", "=> &$a", "self_containing", "GLOBALS",
                     "&$a0, &$a1, &$a1", "R:1"]

# The state in which the call finds the request. {other} is a call of a related function.
STAGES = [
    "", "", "", "{other}", "{other}", "{call}",
    'set_magic_quotes_runtime(1); ini_set("track_errors", 1);',
    'ob_start(); ob_start("ob_gzhandler"); echo "a";',
    'session_start(); $_SESSION["a"] = &$a0; $_SESSION["b"] = new meddler;',
    'session_set_save_handler("meddle", "meddle", "meddle", "meddle", "meddle", "meddle"); session_start();',
    'session_set_save_handler("meddle", "meddle", "meddle", "meddle", "meddle", "meddle");',
    'ini_set("unserialize_callback_func", "meddle"); assert_options(ASSERT_CALLBACK, "meddle");',
]

# From where the call is made. attempt() makes it with the global variables, attempt_with() with copies.
PLACES = [
    "{call} report($result);", "{call} report($result);", "{call} report($result);", "attempt();",
    "attempt_with({variables});", 'register_shutdown_function("attempt");',
    'ob_start("attempt"); echo "a"; ob_end_flush();',
]
PLACES_IN_ATTEMPT = [place for place in PLACES if "attempt(" in place or '"attempt"' in place]

# In attempt() $result is a reference to the global, so a copy of that scope holds $result, and storing the copy
# in $result puts $result inside itself.
SCOPE_COPIES = ["get_defined_vars"]

# The ways for script code to run during the call, besides the callbacks among the arguments.
HOOKS = [
    'set_error_handler("meddle");',
    'ob_start("meddle", 2);',
    'set_error_handler("meddle"); ob_start("meddle", 2);',
]

# What that code does. $a0, $a1 ... are the arguments, and {each} is a reference to one after another. Closing a
# document is a fatal error but in its document scope, and the links closed by default are those of the results
# among the arguments too.
MEDDLING = [
    "{each} = 1;",
    '{each} = str_repeat("b", 3);',
    "{each} = array(array());",
    "if (is_string({each})) {each} .= {each}; else empty_out({each});",
    "if (is_array({each})) for ($i = 0; $i < 70; $i++) array_unshift({each}, $i);",
    "if (is_array({each})) foreach (array_keys({each}) as $key) {each}[$key] = 0.5;",
    "closed({each});",
    "@pdf_close({each}); closed({each});",
    "@mysql_close(); @pg_close(); odbc_close_all();",
    "empty_out($GLOBALS);",
    "{call}",
    "{other}",
    "{other} {each} = null;",
    "ob_end_clean(); restore_error_handler(); session_destroy();",
    "exit;",
    "no_such_function();",
]

# A script defines only those that it names.
DEFINITIONS = {
    "meddler": """class meddler {
    var $a = array(1);
    function meddle() { return meddle(); }
    function __sleep() { meddle(); return array("a", "none", array()); }
    function __wakeup() { meddle(); }
}""",
    "meddle_by_reference": "function meddle_by_reference(&$a) { meddle(); $a = array(); return $a; }",
    "meddling_parser": """function meddling_parser() {
    $parser = xml_parser_create_ns();
    xml_set_element_handler($parser, "meddle", "meddle");
    xml_set_default_handler($parser, "meddle");
    return $parser;
}""",
    "drawn_image": """function drawn_image() {
    $image = imagecreate(7, 5);
    imagecolorallocate($image, 0, 0, 0);
    imagecolorallocate($image, 255, 255, 255);
    $pen = imagecreate(3, 2);
    imagecolorallocate($pen, 9, 9, 9);
    imagesetbrush($image, $pen);
    imagesettile($image, $pen);
    imagesetstyle($image, array(1, IMG_COLOR_BRUSHED, IMG_COLOR_TRANSPARENT));
    return $image;
}""",
    "pdf_with_images": """function pdf_with_images($scope = "page") {
    $p = pdf_new();
    pdf_open_file($p);
    pdf_open_image($p, "raw", "memory", "abc", 3, 1, 1, 3, 8, "");
    pdf_open_image($p, "ccitt", "memory", "\\0\\0", 2, 8, 1, 1, 1, "/K -1");
    if ($scope == "page") pdf_begin_page($p, 100, 100);
    if ($scope == "template") pdf_begin_template($p, 100, 100);
    return $p;
}""",
    "walked": "function &walked($array) { end($array); next($array); return $array; }",
    "nested": "function nested($depth) { for ($a = 1; $depth--;) $a = array($a); return $a; }",
    "self_containing": """function &self_containing($a) {
    if (is_object($a)) $a->a = &$a; else $a["a"] = &$a;
    return $a;
}""",
    "closed": """function closed(&$resource) {
    foreach (array("fclose", "closedir", "gzclose", "ftp_close", "xml_parser_free", "mysql_close", "mysql_free_result",
                   "pg_close", "pg_free_result", "imagedestroy", "odbc_close", "odbc_free_result", "pdf_delete")
             as $close)
        for ($i = 0; $i < 4 && is_resource($resource); $i++) @$close($resource);
    if (is_int($resource)) @dba_close($resource);
    return $resource;
}""",
    "empty_out": """function empty_out(&$a) {
    if (is_array($a)) foreach (array_keys($a) as $key) unset($a[$key]);
    elseif (is_object($a)) foreach (array_keys(get_object_vars($a)) as $key) unset($a->$key);
}""",
}

# The type of resource that each module makes, as get_resource_type names it. Where a module's functions take
# resources, some of their calls have to hold a live one of its type.
LIVE_KINDS = {"standard": "file", "zlib": "zlib", "xml": "xml", "mysql": "mysql link", "pgsql": "pgsql link",
              "odbc": "odbc link", "gd": "gd", "pdf": "pdf object", "dba": "dba", "ftp": "FTP Buffer"}
