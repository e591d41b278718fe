"""Every function that takes a path, against every way around safe_mode and open_basedir."""

import gzip
import os
import pathlib
import shutil
import struct
import tempfile
import unittest
import zlib

from databases import PostgreSql, odbc_data_sources
from script_host import ScriptTest

# In each call $file is an existing file, $folder an existing folder, and $new a free name in that folder.
FOLLOWING_LINKS = [
    'fopen($file, "r")', 'fopen($file, "a")', 'fopen($new, "w")', 'fopen($file, "r", 1)', 'fopen("file:$file", "r")',
    "file($file)", "readfile($file)", "get_meta_tags($file)", 'copy($file, "copy")', 'copy("own", $file)',
    'copy("own", $new)', "chmod($file, 0600)", "touch($file, 1)", "touch($new)", 'tempnam($folder, "t")',
    "opendir($folder)", "dir($folder)", 'gzopen($file, "r")', 'gzopen($new, "w")', "gzfile($file)", "readgzfile($file)",
    "getimagesize($file)", 'iptcembed("", $file)',
    *(f"{name}($file)" for name in "fileperms fileinode filesize fileowner filegroup fileatime filemtime filectime "
      "filetype is_writable is_writeable is_readable is_executable is_file is_dir file_exists stat".split()),
]
ON_THE_ENTRY = ["lstat($file)", "is_link($file)", "mkdir($new)", "rmdir($file)", "unlink($file)",
                'rename($file, "moved")', 'rename("own", $new)']
ONLY_OPEN_BASEDIR = ["disk_free_space($folder)", "disk_total_space($folder)"]
ONLY_SAFE_MODE = ["chdir($folder)"]
# They name the file in their own words when it cannot be opened, so they are not in the test of NULs.
EXIF_CALLS = ["exif_read_data($file)", "read_exif_data($file)", "exif_thumbnail($file)"]
# So are the gd module's readers, writers, converters and font loaders; "own" passes as an origin, and the site
# holds a Type 1 font of its own to re-encode.
GD_CALLS = [
    "imagecreatefrompng($file)", "imagecreatefromgd2part($file, 0, 0, 1, 1)", "imagegd(imagecreate(1, 1), $new)",
    "imagepng(imagecreate(1, 1), $file)", "image2wbmp(imagecreate(1, 1), $new, 1)", 'png2wbmp($file, "x", 1, 1, 1)',
    'jpeg2wbmp("own", $new, 1, 1, 1)', 'png2wbmp("own", $file, 1, 1, 1)', "imageloadfont($file)",
    'imagettfbbox(12, 0, $file, "x")', 'imagettftext(imagecreate(9, 9), 12, 0, 0, 9, 1, $file, "x")',
    "imagepsloadfont($file)", 'imagepsencodefont(imagepsloadfont("type1.t1"), $file)',
]
# The dba handlers and the pdf module's readers and writers; $pdf is a document at its first page.
DBA_CALLS = ['dba_open($file, "r", "gdbm")', 'dba_open($file, "w", "gdbm")', 'dba_open($new, "c", "gdbm")',
             'dba_open($new, "n", "gdbm")', 'dba_popen($file, "r", "gdbm")']
PDF_CALLS = [
    "pdf_open_file(pdf_new(), $file)", "pdf_open_file(pdf_new(), $new)", "pdf_open_png($pdf, $file)",
    'pdf_open_image_file($pdf, "jpeg", $file)', "pdf_open_ccitt($pdf, $file, 8, 8, 0, 0, 0)",
    'pdf_open_pdi($pdf, $file, "", 0)', 'pdf_attach_file($pdf, 0, 0, 9, 9, $file, "d", "a", "text/plain", "push")',
]
OPENING = "$pdf = pdf_new(); pdf_open_file($pdf); pdf_begin_page($pdf, 9, 9);"
TYPE1 = pathlib.Path("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1")

BASEDIR_REFUSAL = "[open_basedir restriction in effect. File is in wrong directory]"
OWNER_REFUSAL = "[SAFE MODE Restriction in effect.  The script whose uid is "


class PathChecks(ScriptTest):
    """Runs calls with names that lead outside in every way, and says whether each was refused."""

    opening = OPENING  # what each script does first

    def setUp(self):
        super().setUp()
        self.outside = self.root / "outside"
        self.outside.mkdir()
        (self.outside / "passwd").write_text("secret")
        (self.site / "own").write_text("own")
        (self.site / "type1.t1").write_bytes(TYPE1.read_bytes())
        (self.site / "sub").mkdir()

    def snapshot(self):
        entries = (path for path in self.root.rglob("*") if path.suffix not in (".kiv", ".ini"))
        return {path: (status.st_mode, status.st_size, status.st_mtime_ns)
                for path in entries if (status := path.lstat()) and path != self.site}

    def outcomes(self, calls, names, settings):
        """What each call prints, followed by its result, for each (file, folder, new)."""
        trials = [(call, each) for each in names for call in calls]
        script = self.opening + "".join(
            f'$file = "{file}"; $folder = "{folder}"; $new = "{new}"; show({call}); echo "\\n";\n'
            for call, (file, folder, new) in trials)
        lines = self.run_scripts(script, settings=settings).split("\n")
        self.assertEqual(len(lines), len(trials))
        return zip(trials, map(str.strip, lines))

    def assert_all_refused(self, target, own_calls, settings, refusal, common=FOLLOWING_LINKS,
                           on_entry=ON_THE_ENTRY):
        for name, destination in [("door", target), ("alias", target / "passwd"), ("dangling", target / "fresh")]:
            (self.site / name).symlink_to(destination)
        upwards = os.path.relpath(target, self.site)
        folders = [str(target), upwards, f"sub/../{upwards}", "door", "door/", f"door/../{target.name}",
                   f"{self.site}/{upwards}"]
        through_folders = [(f"{folder}/passwd", folder, f"{folder}/fresh") for folder in folders]
        before = self.snapshot()
        for calls, names in [(common + on_entry + own_calls, through_folders),
                             (common + own_calls, [("alias", "door", "dangling")])]:
            for trial, outcome in self.outcomes(calls, names, settings):
                with self.subTest(trial):
                    self.assertTrue(outcome.startswith(refusal) and outcome.endswith("]false"), outcome)
        self.assertEqual(self.snapshot(), before)

    def give_site_to_the_script(self):
        """Returns a folder of another owner. Only root can make one; nobody else can harm /etc."""
        if os.geteuid() != 0:
            return pathlib.Path("/etc")
        for path in [self.site, *self.site.iterdir()]:
            os.chown(path, 4321, -1)
        return self.outside


class FileAccessTest(PathChecks):
    def test_open_basedir_holds(self):
        self.assert_all_refused(self.outside, ONLY_OPEN_BASEDIR + EXIF_CALLS + GD_CALLS + DBA_CALLS + PDF_CALLS,
                                [f'open_basedir="{self.site}/"'], BASEDIR_REFUSAL)

    def test_safe_mode_holds(self):
        self.assert_all_refused(self.give_site_to_the_script(),
                                ONLY_SAFE_MODE + EXIF_CALLS + GD_CALLS + DBA_CALLS + PDF_CALLS, ["safe_mode=1"],
                                OWNER_REFUSAL)

    def test_a_nul_never_cuts_a_name_short(self):
        self.give_site_to_the_script()
        calls = FOLLOWING_LINKS + ON_THE_ENTRY + ONLY_OPEN_BASEDIR + ONLY_SAFE_MODE + ["realpath($file)"]
        before = self.snapshot()
        for settings in [[], ["safe_mode=1"], ["open_basedir=."]]:
            for trial, outcome in self.outcomes(calls, [(r"own\0.jpg", r"sub\0.jpg", r"fresh\0.jpg")], settings):
                with self.subTest(trial, settings=settings):
                    self.assertRegex(outcome, r"^(\[[^]]*(Invalid argument|Unable to open)[^]]*\])?(false|0)$")
        self.assertEqual(self.snapshot(), before)

    def test_the_checks_leave_the_scripts_own_files_usable(self):
        self.give_site_to_the_script()
        (self.site / "alias").symlink_to(self.outside / "passwd")
        output = self.run_scripts("""
            show(copy("own", "sub/../copy"), rename("copy", "sub/moved"), filesize("sub/moved"), touch("sub/moved"));
            show(mkdir("made/"), rmdir("made/"), unlink("sub/moved"), is_resource(opendir(".")), is_link("alias"));
            show(unlink("alias"), strlen(tempnam("sub", "../../t")), chmod("own", 04755), decoct(fileperms("own")));
            """, settings=["safe_mode=1", "open_basedir=."])
        self.assertEqual(output, "true true 3 true true true true true true true 11 true '100755'")
        self.assertTrue((self.outside / "passwd").exists())

    def test_no_url_reaches_a_file_outside(self):
        # The file outside is a picture that every call could read, so that one which opened it would show it.
        self.give_site_to_the_script()
        row = b"\0\0"
        header = struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0)
        picture = b"\x89PNG\r\n\x1a\n" + b"".join(struct.pack(">I", len(data)) + kind + data +
                                                struct.pack(">I", zlib.crc32(kind + data))
                                                for kind, data in [(b"IHDR", header), (b"IDAT", zlib.compress(row)),
                                                                   (b"IEND", b"")])
        (self.outside / "picture.png").write_bytes(picture)
        (self.outside / "picture.png.gz").write_bytes(gzip.compress(picture))
        picture_path = self.outside / "picture.png"
        calls = ["imagecreatefrompng($file)", "getimagesize($file)", 'fopen($file, "r")', "file($file)",
                 "readfile($file)", 'gzopen($file, "r")', "gzfile($file)", "pdf_open_png($pdf, $file)",
                 'pdf_open_image_file($pdf, "png", $file)', 'dba_open($file, "r", "gdbm")', "md5_file($file)",
                 "exif_read_data($file)", 'copy($file, "copy")']
        names = [f"file:{picture_path}", f"file://{picture_path}", f"FILE://{picture_path}",
                 f"compress.zlib://{picture_path}.gz", f"zlib:{picture_path}.gz",
                 f"file:{os.path.relpath(picture_path, self.site)}"]
        for settings in [[f'open_basedir="{self.site}/"'], ["safe_mode=1"]]:
            for trial, outcome in self.outcomes(calls, [(name, "", "") for name in names], settings):
                with self.subTest(trial, settings=settings):
                    self.assertRegex(outcome, r"^(\[[^]]*\])*(false|0)$")
        self.assertFalse((self.site / "copy").exists())

    def test_tempnam_does_not_fall_back_to_a_forbidden_folder(self):
        output = self.run_scripts('show(tempnam("missing", "t"), tempnam("", "t"));', settings=["open_basedir=."])
        self.assertEqual(output, BASEDIR_REFUSAL * 2 + "false false")



class DatabaseFileAccess(PathChecks):
    """The files that the database modules read and write: large objects, a protocol trace, and a file sent as a
    prepared statement's parameter."""

    CALLS = ["pg_lo_import($l, $file)", "pg_lo_export($l, $oid, $file)", "pg_lo_export($l, $oid, $new)",
             'pg_trace($file, "w", $l)', 'pg_trace($new, "w", $l)', "odbc_execute($p, array(\"'$file'\"))"]

    @classmethod
    def setUpClass(cls):
        cls.db = cls.enterClassContext(PostgreSql())
        cls.db.admin("CREATE TABLE f (b bytea); ALTER TABLE f OWNER TO kiv")
        sources = tempfile.mkdtemp(prefix="kiv-odbc-")
        cls.addClassCleanup(shutil.rmtree, sources)
        os.chmod(sources, 0o755)
        cls.ENVIRONMENT = odbc_data_sources(sources, cls.db)
        link = (f"host=127.0.0.1 port={cls.db.port} dbname={cls.db.database} user={cls.db.user} "
                f"password='{cls.db.password}'")
        cls.opening = (f'$l = pg_connect("{link}"); pg_query($l, "BEGIN"); $oid = pg_lo_create($l);'
                       f'$p = odbc_prepare(odbc_connect("kivpg", "{cls.db.user}", "{cls.db.password}"), '
                       '"INSERT INTO f VALUES (?)");')

    def setUp(self):
        super().setUp()
        self.db.admin("TRUNCATE f")

    def test_open_basedir_holds(self):
        self.assert_all_refused(self.outside, [], [f'open_basedir="{self.site}/"'], BASEDIR_REFUSAL, common=self.CALLS,
                                on_entry=[])
        self.assertEqual(self.db.admin("SELECT count(*) FROM f"), "0\n")

    def test_safe_mode_holds(self):
        self.assert_all_refused(self.give_site_to_the_script(), [], ["safe_mode=1"], OWNER_REFUSAL, common=self.CALLS,
                                on_entry=[])
        self.assertEqual(self.db.admin("SELECT count(*) FROM f"), "0\n")

    def test_the_scripts_own_files_pass(self):
        self.give_site_to_the_script()
        output = self.run_scripts(self.opening + """
            show(pg_lo_export($l, $oid, "sub/../out"), is_int(pg_lo_import($l, "own")), pg_trace("trace", "w", $l));
            show(odbc_execute($p, array("'own'")));""", settings=["safe_mode=1", "open_basedir=."])
        self.assertEqual(output, "true true true true")
        self.assertEqual(self.db.admin("SELECT convert_from(b, 'UTF8') FROM f"), "own\n")


if __name__ == "__main__":
    unittest.main()
