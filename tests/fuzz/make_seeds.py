#!/usr/bin/env python3
"""Writes the seed corpora of the datafile, merge, folder, clipboard and
telephone targets, and the open datafile the merge targets merge into
(fixtures/local.nv3), with Python's plistlib, a writer other than ours.

Run it from any folder; it writes next to itself. The inputs are fixed (no
clock, no random numbers), so a second run writes the same bytes.
"""
import datetime
import os
import plistlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")

NAME = "7C3E0A10-0000-4000-8000-00000000F001"
CITY = "7C3E0A10-0000-4000-8000-00000000F002"
SYNC_ID = "9B2D4C6E-1111-4222-8333-444455556666"


def rid(i):
    return "7C3E0A10-0000-4000-9000-%012d" % i


WHEN = datetime.datetime(2023, 5, 6, 7, 8, 9)


def record(i, name, city, text, needs_sync=False, rtfd=b""):
    return {
        "RecordIdentifier": rid(i),
        "RecordName": name,
        "Fields": {NAME: name, CITY: city},
        "TextString": text,
        "TextRTFD": rtfd,
        "IsSum": False,
        "NeedsSync": needs_sync,
        "RecordLocked": False,
        "RecordWasLocked": False,
        "RecordCreatedDate": WHEN,
        "RecordModifiedDate": WHEN,
        "RecordViewedDate": WHEN,
        "RecordCreatedBy": "Peer Writer",
        "RecordModifiedBy": "Peer Writer",
        "RecordViewedBy": "Peer Writer",
    }


def fields(name=NAME, city=CITY):
    return [{"Identifier": name, "Name": "Name", "Width": 150.0},
            {"Identifier": city, "Name": "City", "Width": 120.0}]


def datafile(records, settings=None, catalog=None, selected=None):
    s = {"DataFormat": 1, "DataVersion": 1, "Mode": "Basic", "Fields": fields()}
    s.update(settings or {})
    if catalog is None:
        catalog = [{"Identifier": r["RecordIdentifier"],
                    "CurrentlySelected": True if selected is None else selected(n),
                    "PreviouslySelected": True}
                   for n, r in enumerate(records)]
    return {"Settings": s, "Records": {r["RecordIdentifier"]: r for r in records}, "Catalog": catalog}


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def xml(value):
    return plistlib.dumps(value, fmt=plistlib.FMT_XML, sort_keys=True)


def rtfd_data():
    # A real RTFD (text and attachments), flattened as datafiles store it.
    with open(os.path.join(CORPUS, "fuzz_rtf", "platform-notes.rtfd-data"), "rb") as f:
        return f.read()


PEOPLE = [(1, "Ann Archer", "Oslo", "Ann met us in May.\nCall (555) 123-4567 after six."),
          (2, "Ben Baker", "Bergen", "Introduced by uuid://" + rid(1) + " last year."),
          (3, "Cy Carter", "Troms\u00f8", ""),
          (4, "Di Dunn", "Oslo", "Street 5\nOslo\n\nnotes")]


def people(needs_sync=()):
    return [record(i, n, c, t, i in needs_sync) for i, n, c, t in PEOPLE]


# ---- the open datafile of the merge targets: paired, one record changed since the last sync
local = datafile(people(needs_sync=(2,)), {"SyncID": SYNC_ID, "DeletedRecords": [rid(3)]})
write(os.path.join(HERE, "fixtures"), "local.nv3", xml(local))


# ---- fuzz_datafile: datafiles as they are opened
d = os.path.join(CORPUS, "fuzz_datafile")
write(d, "plain.nv3", xml(datafile(people())))
write(d, "short-catalog.nv3", xml(datafile(people(), catalog=[
    {"Identifier": rid(1), "CurrentlySelected": True, "PreviouslySelected": True},
    {"Identifier": rid(4), "CurrentlySelected": True, "PreviouslySelected": False}])))
write(d, "odd-catalog.nv3", xml(datafile(people()[:2], catalog=[
    {"Identifier": rid(1), "CurrentlySelected": True, "PreviouslySelected": True},
    "not an entry",
    {"Identifier": rid(9), "CurrentlySelected": True, "PreviouslySelected": True, "FutureEntryKey": "kept"},
    {"Identifier": rid(1), "CurrentlySelected": False, "PreviouslySelected": True}])))
write(d, "criteria.nv3", xml(datafile(people(), {
    "Criteria": {"DataFormat": 1, "SubsetSelectAll": False, "SubsetBasedOnPopup1": 1,
                 "SubsetBasedOnIdentifiier1": CITY, "SubsetWherePopup1": 0, "SubsetWhereField1": "Oslo",
                 "SubsetTreatAsPopup1": 0, "SubsetAndSelect": False, "SubsetOrSelect": False,
                 "SortPrimaryFieldIdentifier": NAME, "SortSecondaryFieldIdentifier": "Text",
                 "SortCaseSensitive": True, "QKSortDescending": True},
    "AddressInText": True, "AddressStartsAtLineNumber": True, "AddressBlockStartingLine": 1,
    "AddressFixedLineCount": True, "AddressBlockLineCount": 2,
    "TextFontName": "DejaVu Sans", "TextFontSize": 14}, selected=lambda n: n % 2 == 0)))
write(d, "rich-text.nv3", xml(datafile([record(1, "Ann Archer", "Oslo", "Picture:  File:  do\nCall Ann back.",
                                               rtfd=rtfd_data())])))
write(d, "binary.nv3", plistlib.dumps(datafile(people()), fmt=plistlib.FMT_BINARY, sort_keys=True))
mobile = datafile(people(needs_sync=(1, 4)), {"DataVersion": 2, "SyncID": SYNC_ID, "DeletedRecords": [rid(7)]})
write(d, "mobile.nvm", xml(mobile))
write(d, "newer-format.nv3", xml(datafile(people(), {"DataFormat": 2})))
many = [record(i, "Person %d" % i, "Town %d" % (i % 7), "line %d\n" % i * 3) for i in range(10, 40)]
write(d, "thirty-records.nv3", xml(datafile(many)))



# ---- fuzz_datafile_splice: files laid out as a writer with one tab a level lays
# them out, and a few that only look so, where a settings-only write that copies
# the records' text must find the same parts as a reader
d = os.path.join(CORPUS, "fuzz_datafile_splice")
plain = xml(datafile(people()))
write(d, "plain.nv3", plain)
write(d, "thirty-records.nv3", xml(datafile(many)))
write(d, "no-catalog.nv3", xml({k: v for k, v in datafile(people()).items() if k != "Catalog"}))
key = lambda i: ("\t\t<key>%s</key>\n" % rid(i)).encode()
write(d, "twice-the-same-key.nv3", plain.replace(key(2), key(1)))
write(d, "comment-among-records.nv3", plain.replace(
    key(2), b"\t\t<!-- once\n" + key(1).replace(b"</key>", b"x</key>") + b"\t\t<string>gone</string>\n\t\t-->\n" + key(2)))
start = plain.index(key(2))
end = plain.index(key(3))
write(d, "record-indented-less.nv3", plain[:start + len(key(2))] + plain[start + len(key(2)):end].replace(b"\n\t\t\t", b"\n\t\t")
      + plain[end:])
write(d, "cdata-in-settings.nv3", plain.replace(b"<key>Mode</key>\n\t\t<string>Basic</string>",
                                                b"<key>Mode</key>\n\t\t<string><![CDATA[\n\t<key>Settings</key>\n]]></string>"))
write(d, "bytes", bytes(range(256)))

# ---- fuzz_merge_datafile: other datafiles merged in; their fields are matched by position
d = os.path.join(CORPUS, "fuzz_merge_datafile")
OTHER_NAME, OTHER_CITY = "11111111-2222-4333-8444-000000000001", "11111111-2222-4333-8444-000000000002"


def other(entries, catalog=None, field_count=2):
    recs = []
    for i, n, c, t in entries:
        r = record(100 + i, n, c, t)
        r["Fields"] = {OTHER_NAME: n, OTHER_CITY: c}
        recs.append(r)
    data = datafile(recs, catalog=catalog)
    data["Settings"]["Fields"] = fields(OTHER_NAME, OTHER_CITY)[:field_count] + (
        [{"Identifier": "EXTRA", "Name": "Extra"}] if field_count > 2 else [])
    return data


write(d, "new-and-duplicate.nv3", xml(other([(1, "Ann Archer", "Oslo", PEOPLE[0][3]),
                                             (5, "Eve Evans", "Molde", "new here")])))
write(d, "short-catalog.nv3", xml(other([(5, "Eve Evans", "Molde", "one"), (6, "Fay Fox", "Hamar", "two")],
                                        catalog=[{"Identifier": rid(106), "CurrentlySelected": True}])))
write(d, "unknown-entries.nv3", xml(other([(5, "Eve Evans", "Molde", "one")],
                                          catalog=[{"Identifier": rid(999)}, "x", {"Identifier": rid(105)}])))
write(d, "three-fields.nv3", xml(other([(5, "Eve Evans", "Molde", "one")], field_count=3)))
mobile_other = other([(7, "Gus Gray", "Oslo", "from the phone")])
mobile_other["Settings"]["DataVersion"] = 2
write(d, "mobile.nvm", xml(mobile_other))


# ---- fuzz_sync_merge: the phone's copy of the local datafile
d = os.path.join(CORPUS, "fuzz_sync_merge")
write(d, "changed-there.nv3", xml(datafile(
    [record(1, "Ann Archer-Berg", "Oslo", "moved", needs_sync=True)] + people()[1:],
    {"SyncID": SYNC_ID})))
write(d, "conflict.nv3", xml(datafile(
    [people()[0], record(2, "Ben B. Baker", "Bergen", "changed on the phone", needs_sync=True)] + people()[2:],
    {"SyncID": SYNC_ID})))
write(d, "new-and-deleted.nv3", xml(datafile(
    people()[:1] + [record(8, "Hal Hill", "Narvik", "new on the phone", needs_sync=True)] + people()[1:3],
    {"SyncID": SYNC_ID, "DeletedRecords": [rid(4), rid(2), rid(77)]})))
write(d, "delete-all.nv3", xml(datafile(people()[:1], {"SyncID": SYNC_ID,
                                                       "DeletedRecords": [rid(i) for i in (1, 2, 3, 4)]})))
write(d, "other-pair.nv3", xml(datafile(people(needs_sync=(1,)), {"SyncID": "00000000-0000-4000-8000-000000000000"})))
write(d, "fields-reordered.nv3", xml(datafile(people(needs_sync=(3, 4)), {"SyncID": SYNC_ID,
                                                                          "Fields": list(reversed(fields()))})))
write(d, "binary.nv3", plistlib.dumps(datafile(people(needs_sync=(1,)), {"SyncID": SYNC_ID}),
                                      fmt=plistlib.FMT_BINARY))


# ---- inputs made of parts (tests/fuzz/FuzzParts.h): a header line, the size, the bytes
def parts(*items):
    out = b""
    for header, data in items:
        out += header.encode("utf-8") + b"\n" + str(len(data)).encode("ascii") + b"\n" + data
    return out


def read(*path):
    with open(os.path.join(*path), "rb") as f:
        return f.read()


FIXTURES = os.path.join(HERE, "..", "fixtures")
NOTES = os.path.join(FIXTURES, "text", "Notes.rtfd")


def folder_parts(root, prefix=""):
    # A real folder, its entries in name order.
    items = []
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name)
        if os.path.islink(path):
            items.append(("link " + prefix + name, os.readlink(path).encode("utf-8")))
        elif os.path.isdir(path):
            items.append(("folder " + prefix + name, b""))
            items += folder_parts(path, prefix + name + "/")
        else:
            items.append(("file " + prefix + name, read(path)))
    return items


# ---- fuzz_rtfd_folder: RTFD folders on disk
d = os.path.join(CORPUS, "fuzz_rtfd_folder")
notes = folder_parts(NOTES)
write(d, "notes", parts(*notes))
write(d, "folder-attachment", parts(*notes, ("folder Inbox.rtfd", b""),
                                    ("file Inbox.rtfd/TXT.rtf", read(FIXTURES, "text", "pandoc-styles.rtf")),
                                    ("file .hidden", b"kept as any file")))
write(d, "link-attachment", parts(("file TXT.rtf", read(NOTES, "TXT.rtf")), ("file todo.txt", read(NOTES, "todo.txt")),
                                  ("link Pasted Graphic.png", b"todo.txt")))
write(d, "no-text", parts(("file todo.txt", read(NOTES, "todo.txt")), ("folder empty", b"")))
write(d, "libreoffice", parts(("file TXT.rtf", read(FIXTURES, "text", "libreoffice-table-image.rtf"))))


# ---- fuzz_pasteboard: what other programs put on the clipboard
d = os.path.join(CORPUS, "fuzz_pasteboard")
html = read(FIXTURES, "text", "sources", "styles.html")
write(d, "plain", parts(("text/plain", "Ann Archer\nOslo \u00e6\u00f8\u00e5 \U0001F600\r\nend".encode("utf-8"))))
write(d, "word-processor", parts(("text/rtf", read(FIXTURES, "text", "libreoffice-styles.rtf")),
                                 ("text/plain", b"Styles as a word processor copies them")))
write(d, "browser", parts(("text/html", html), ("text/plain", b"Styles as a browser copies them")))
write(d, "html-data-image", parts(("text/html",
                                   b'<p>A dot: <img src="data:image/png;base64,'
                                   + __import__("base64").b64encode(read(FIXTURES, "text", "sources", "dot.png"))
                                   + b'"> and <a href="tel://555-1234">a number</a>.</p>')))
write(d, "own-rtfd", parts(("application/x-norvane-rtfd", rtfd_data()), ("text/rtf", read(NOTES, "TXT.rtf")),
                           ("text/plain", b"Picture: File: do")))
write(d, "field-list", parts(("DatafileFieldsPboard", xml([
    {"Identifier": CITY, "Name": "City", "Width": 120.0},
    {"Identifier": "NEW-FIELD", "Name": "Phone", "Width": 80.0, "Show": False}]))))


# ---- fuzz_telephone: templates, an empty line, then a record's text
d = os.path.join(CORPUS, "fuzz_telephone")
write(d, "us", "(nnn) nnn-nnnn\nnnn-nnnn\n\n(555) 123-4567\nOslo\nCall 555-0101 or (555)%20987-6543 after six.\n".encode("utf-8"))
write(d, "european", "+nn nn nn nn nn\nnnnn nnnnnn\n\n+47 22 33 44 55\nx+47 22 33 44 56x0711 123456x\n".encode("utf-8"))
write(d, "no-templates", "Ann (555) 123-4567\n((( 12 ab 3\n\u0663\u0664\u0665-\u0661\u0662\u0663\u0664\n".encode("utf-8"))


# ---- fuzz_rollback: what a cut-off write of a datafile leaves beside it
def rollback(device, inode, size, runs):
    import struct
    out = b"norvane rollback 1\n" + struct.pack("<QQqQ", device, inode, size, len(runs))
    for at, data in runs:
        out += struct.pack("<qq", at, len(data)) + data
    h = 14695981039346656037
    for c in out:
        h = ((h ^ c) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return out + struct.pack("<Q", h)


d = os.path.join(CORPUS, "fuzz_rollback")
write(d, "settings", rollback(2049, 131074, 4096, [(3900, b"\t<key>Settings</key>\n\t<dict/>\n</dict>\n</plist>\n")]))
write(d, "record-and-settings", rollback(2049, 7, 100000, [
    (40000, b"\t\t<key>A</key>\n\t\t<dict>\n\t\t\t<key>Viewed</key>\n\t\t\t<date>2026-12-25T05:00:00Z</date>\n\t\t</dict>\n"),
    (99900, b"\t<key>Settings</key>\n\t<dict>\n\t\t<key>Mode</key>\n\t\t<string>List</string>\n\t</dict>\n")]))
write(d, "nothing", rollback(1, 1, 0, []))
