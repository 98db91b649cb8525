Harwood & Pell Solicitors
14 Mill Lane
Eastbridge
Northshire
NB4 7QT
DX 4471
Eastbridge 2
01632 960 214
01632 960 215
KN 55120
GB 123 4567 89
Regulated by the Law Society
Partners: A. Harwood, M. Pell
\VEK\
\VEK\data\
65
12
AH
Alan Harwood
Mr Harwood
MP
Margaret Pell
Mrs Pell
JT
Jane Tomlin
Ms Tomlin
RB
Robert Baines
Mr Baines


















80
27,64
27,64
27,69
27,70
27,45,1
27,45,0


27,53
27,52
27,80
27,77

27,38,108,49,88
27,38,108,50,88


001
002
003
004
010
011
012





Y
Y
020
021
022


Attendance
Preparation
Travel
Court
Research
120.00
95.00
70.00
55.00
40.00

120.00
95.00
70.00
55.00
40.00

120.00
95.00
70.00
55.00
40.00

120.00
95.00
70.00
55.00
40.00

120.00
95.00
70.00
55.00
40.00

12.00
10.00
8.00
6.00
5.00

12.00
10.00
8.00
6.00
5.00

0.45
0.45
0.45
0.45
0.45
030
Y
DIARY
Open the diary
TIME
Time recording
LETTERS
Standard letters















Y
005
A
A
C
D






















































































































