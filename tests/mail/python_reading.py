#!/usr/bin/python3
"""Prints how Python's email package reads each message file given: the sender the list
shows, the subject, the body text the viewer shows and the attachments' names. The boundary
walk's table test takes these as its expected values.

    tests/mail/python_reading.py fuzz/corpus/mime/*.eml
"""
import email
import email.policy
import sys


def sender(msg):
    field = msg['From']
    if field is None or not field.addresses:
        return ''
    a = field.addresses[0]
    return a.display_name or a.addr_spec


def reading(raw):
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    body = msg.get_body(('plain', 'html'))
    text = body.get_content() if body is not None else ''
    names = [a.get_filename() or '' for a in msg.iter_attachments()]
    return sender(msg), str(msg['Subject'] or ''), text, names


for path in sys.argv[1:]:
    with open(path, 'rb') as f:
        s, subject, text, names = reading(f.read())
    print(path)
    print('  sender:     ', repr(s))
    print('  subject:    ', repr(subject))
    print('  body:       ', repr(text))
    print('  attachments:', names)
